// Ranking: recaptures on the last destination, promotions, victims, exchange balance, the
// cheaper mover, history counts and piece-square gain, in that order.
#include "classic/ordering.h"

#include <cstring>

#include "board/position_values.h"

uint16_t historyTable[2][SQUARE_TABLE][SQUARE_TABLE];

static inline int T(uint8_t piece, Square square) {
  const int16_t *row = pieceSquares[piece];
  return row ? row[square] : 0;
}

// -1 when x should be tried before y, 1 when y before x, 0 when they rank equal; evaluated in
// the position before either move.
int CompareMoves(const Move &x, const Move &y) {
  uint8_t mx = board[x.from], my = board[y.from];
  bool xRecaptures = x.to == lastMoveTo, yRecaptures = y.to == lastMoveTo;
  if (xRecaptures != yRecaptures) return xRecaptures ? -1 : 1;
  if (!xRecaptures) {
    if (x.promotion != y.promotion) return x.promotion > y.promotion ? -1 : 1;
    if (x.captured != y.captured) return x.captured > y.captured ? -1 : 1;
    int gx = pieceValue[x.captured] - pieceValue[mx];
    int gy = pieceValue[y.captured] - pieceValue[my];
    if (gx != gy) return gx > gy ? -1 : 1;
  }
  if (mx != my) return mx < my ? -1 : 1;
  int c = sideToMove;
  uint16_t hx = historyTable[c][x.from][x.to], hy = historyTable[c][y.from][y.to];
  if (hx != hy) return hx > hy ? -1 : 1;
  int px = T(mx, x.to) - T(mx, x.from);
  int py = T(my, y.to) - T(my, y.from);
  if (px != py) return px > py ? -1 : 1;
  return 0;
}

void ClearHistory() { memset(historyTable, 0, sizeof historyTable); }

// Adds 2^(depth mod 32), cut to 16 bits, for a best move that is not a capture.
void AddHistory(const Move &move, int depth) {
  if (move.flags & FLAG_CAPTURE) return;
  int shift = depth & 31;
  uint16_t bonus = shift < 16 ? (uint16_t)(1u << shift) : 0;
  uint16_t &counter = historyTable[sideToMove][move.from][move.to];
  counter = (uint16_t)(counter + bonus);
}

// The root's full heap sort; the sift keeps the move that belongs last on top.
static void SiftWorst(Move *list, int k, int last) {
  Move t = list[k];
  int hole = k;
  for (;;) {
    int child = 2 * hole + 1;
    if (child > last) break;
    if (child < last && CompareMoves(list[child + 1], list[child]) == 1) child++;
    if (CompareMoves(list[child], t) != 1) break;
    list[hole] = list[child];
    hole = child;
  }
  list[hole] = t;
}

// Sorts the root moves best first. Ties keep the order this procedure gives them.
void SortRootMoves(Move *list, int n) {
  if (n <= 1) return;
  for (int k = n / 2 - 1; k >= 1; k--) SiftWorst(list, k, n - 1);
  for (int bound = n - 1; bound >= 1; bound--) {
    SiftWorst(list, 0, bound);
    Move t = list[0];
    list[0] = list[bound];
    list[bound] = t;
  }
}

// Fills each move's key, so that comparing two ranked moves gives what CompareMoves gives for
// them in this position; the rank half comes from the piece codes' rank terms. The piece-square
// values are a few hundred at most, so the biased gain fits its 16 bits. Every mover is a piece,
// so its piece-square row exists.
void RankMoves(const Move *moves, int n, OrderedMove *out, bool withHistory) {
  const uint16_t *history = &historyTable[sideToMove][0][0];
  Square recapture = lastMoveTo;
  for (int i = 0; i < n; i++) {
    const Move &m = moves[i];
    uint8_t mover = board[m.from];
    const PieceRankTerms &own = pieceRankTerms[mover];
    uint32_t rank = pieceRankTerms[m.captured].victim + pieceRankTerms[m.promotion].promotion - own.mover;
    if (m.to == recapture) rank = own.recapture;  // recaptures go first and then rank by the mover alone
    const int16_t *row = pieceSquares[mover];
    uint32_t low = (uint32_t)(row[m.to] - row[m.from] + 32768) & 0xFFFF;
    if (withHistory) low |= (uint32_t)history[m.from * SQUARE_TABLE + m.to] << 16;
    out[i].move = m;
    out[i].key = (uint64_t)rank << 32 | low;
  }
}

// The number that orders a move of a heap whose keys lack the history counts: the key with the
// live count in bits 16-31, so that the larger number goes first, as CompareMoves would have it.
static inline uint64_t LiveOrder(const OrderedMove &x, const uint16_t *history) {
  return x.key | (uint64_t)history[x.move.from * SQUARE_TABLE + x.move.to] << 16;
}

// The number that orders a move whose key holds its history count.
static inline uint64_t KeyOrder(const OrderedMove &x, const uint16_t *) { return x.key; }

// Restores the heap below `start` within list[0..last]: the move that goes first rises. The
// better child is taken without a branch; of two equal children the left one rises.
template <uint64_t (*Order)(const OrderedMove &, const uint16_t *)>
static inline void Sift(OrderedMove *list, int start, int last) {
  const uint16_t *history = &historyTable[sideToMove][0][0];
  OrderedMove saved;
  memcpy(&saved, &list[start], sizeof saved);  // whole, padding included: two loads, not four
  uint64_t own = Order(saved, history);
  int i = start;
  for (;;) {
    int g = 2 * i + 1;
    if (g > last) break;
    uint64_t left = Order(list[g], history);
    if (g < last) {
      uint64_t right = Order(list[g + 1], history);
      bool takeRight = right > left;
      g += takeRight;
      left = takeRight ? right : left;
    }
    if (left <= own) break;
    memcpy(&list[i], &list[g], sizeof saved);
    i = g;
  }
  memcpy(&list[i], &saved, sizeof saved);
}

// The sift of a heap: by the key alone when it holds the history counts, else with the live
// counts, which orders two moves as CompareMoves does.
static inline void SiftHeap(OrderedMove *list, int start, int last, bool byKey) {
  if (byKey) Sift<KeyOrder>(list, start, last);
  else Sift<LiveOrder>(list, start, last);
}

// Turns n ranked moves into the heap the tree hands its moves out from; byKey when RankMoves put
// the history counts into the keys. The top is left for the first PopBestMove to sift.
void BuildMoveHeap(OrderedMove *moves, int n, bool byKey) {
  for (int k = n / 2 - 1; k >= 1; k--) SiftHeap(moves, k, n - 1, byKey);
}

// Takes the best of the `remaining` moves of a heap that BuildMoveHeap made (with the same
// byKey) and counts it off; call it while remaining is above 0.
Move PopBestMove(OrderedMove *moves, int &remaining, bool byKey) {
  int last = remaining - 1;
  if (last > 0) SiftHeap(moves, 0, last, byKey);
  Move m = moves[0].move;
  if (last > 0) moves[0] = moves[last];
  remaining = last;
  return m;
}
