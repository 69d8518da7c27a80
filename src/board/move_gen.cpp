// Pins, checks and attacks of the side to move, and the three generators built on them. Only
// legal moves are produced: pins restrict the pieces, king destinations are tested with the
// king lifted off the board, and the en-passant capture gets its own rank test.
#include "board/move_gen.h"

#include <cstdio>
#include <cstdlib>

#include "board/bitboards.h"
#include "board/counters.h"

uint16_t moveListsAllocated;

// Move arrays come from a free list of blocks that each hold the largest possible list, so a
// generator writes straight into the array it hands out and a release is a push.
struct MoveBlock {
  Move moves[MAX_MOVES];
  MoveBlock *next;
};
static MoveBlock *freeBlocks;

static Move *TakeBlock();
static void ReturnBlock(Move *moves);
static void FinishList(MoveList &list, Move *start, Move *end, bool counted);

static Move *TakeBlock() {
  MoveBlock *block = freeBlocks;
  if (!block) {
    block = (MoveBlock *)malloc(sizeof(MoveBlock));
    if (!block) {
      printf("ERROR: malloc van ptr mislukt\n");
      exit(0);
    }
  } else {
    freeBlocks = block->next;
  }
  return block->moves;
}

static void ReturnBlock(Move *moves) {
  MoveBlock *block = (MoveBlock *)moves;  // moves is the first member
  block->next = freeBlocks;
  freeBlocks = block;
}

// Hands the written moves to the caller, or no array at all when there are none.
static void FinishList(MoveList &list, Move *start, Move *end, bool counted) {
  int count = (int)(end - start);
  list.count = (uint8_t)count;
  if (count == 0) {
    ReturnBlock(start);
    list.moves = nullptr;
  } else {
    list.moves = start;
    moveListsAllocated++;
  }
  if (counted) {
    generatorCalls++;
    movesGenerated += (uint32_t)count;
  }
}

// Releases a list handed out by a generator; an empty list holds no array.
void ReleaseMoveList(MoveList &list) {
  if (list.moves) {
    ReturnBlock(list.moves);
    moveListsAllocated--;
  }
  list.moves = nullptr;
  list.count = 0;
}

static inline bool IsEnemy(uint8_t cell, int side) {
  return cell != 0 && cell != OFF_BOARD && (cell & 1) != side;
}

static inline bool AllowedByPin(int pin, int step) { return pin == 0 || pin == step || pin == -step; }

// Line slots of diagonalSteps and orthogonalSteps, entry by entry.
static constexpr int diagonalSlots[4] = {LineSlot(17), LineSlot(15), LineSlot(-15), LineSlot(-17)};
static constexpr int orthogonalSlots[4] = {LineSlot(16), LineSlot(-16), LineSlot(1), LineSlot(-1)};

static inline uint64_t Occupied() { return colourBits[0] | colourBits[1]; }

// The nearest member of a non-empty set on one line from a square, as a one-bit set.
static inline uint64_t NearestBit(uint64_t set, int slot) {
  return slot < 4 ? set & (0 - set) : 1ull << (63 - __builtin_clzll(set));
}

// The first piece beyond s in a line slot when it belongs to `pieces`, else 0.
static inline Square FirstOnLineIn(Square s, int slot, uint64_t pieces, uint64_t occupied) {
  uint64_t line = lineBits[s][slot];
  if (!(line & pieces)) return 0;
  uint64_t first = NearestBit(line & occupied, slot);
  return (first & pieces) ? bitSquare[__builtin_ctzll(first)] : 0;
}

// Lifts a piece off its square for an attack test, and puts it back.
static inline void Lift(Square q, uint8_t piece) {
  board[q] = 0;
  TogglePieceBits(piece, squareBit[q]);
}
static inline void PutBack(Square q, uint8_t piece) {
  board[q] = piece;
  TogglePieceBits(piece, squareBit[q]);
}

// The eight line directions in the order a slider's moves are generated (diagonals first),
// and in the order the pin pass visits them (diagonal i, then orthogonal i).
static constexpr int16_t generationSteps[8] = {17, 15, -15, -17, 16, -16, 1, -1};
static constexpr int16_t pinPassSteps[8] = {17, 16, 15, -16, -15, 1, -17, -1};

// The bit, in one direction order, of the line from square index a to square index t (a1 = 0,
// h8 = 63), 0 when they share no line; and the line slot of each direction in that order.
struct LineOrder {
  uint8_t bit[64][64];
  int slot[8];
  constexpr LineOrder(const int16_t (&steps)[8]) : bit(), slot() {
    for (int j = 0; j < 8; j++) slot[j] = LineSlot(steps[j]);
    for (int a = 0; a < 64; a++) {
      for (int t = 0; t < 64; t++) {
        int df = t % 8 - a % 8, dr = t / 8 - a / 8;
        if (a == t || (df != 0 && dr != 0 && df != dr && df != -dr)) continue;
        int step = (dr > 0 ? 16 : dr < 0 ? -16 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
        for (int j = 0; j < 8; j++)
          if (steps[j] == step) bit[a][t] = (uint8_t)(1u << j);
      }
    }
  }
};
static constexpr LineOrder generationOrder(generationSteps);
static constexpr LineOrder pinPassOrder(pinPassSteps);

// The directions (bits in the order's numbering) from s of the lines that hold one of `pieces`.
static inline unsigned LinesHolding(const LineOrder &order, Square s, uint64_t pieces) {
  const uint8_t *row = order.bit[__builtin_ctzll(squareBit[s])];
  unsigned directions = 0;
  for (; pieces; pieces &= pieces - 1) directions |= row[__builtin_ctzll(pieces)];
  return directions;
}

static Square pinnedSquares[8];  // squares the last pin pass gave a direction
static int nrPinned;

// Fills pinDirection for the pieces of the side to move and the checkers of its king. Only the
// lines on which an enemy slider of the matching kind stands can hold a pin or a check, so only
// those are walked, in the fixed direction order.
void ComputePinsAndChecks() {
  int s = sideToMove;
  int o = s ^ 1;
  Square k = kingSquare[s];
  checkers[0].step = checkers[1].step = 0;
  // Only the squares pinned by the previous pass hold a direction, so only those are cleared;
  // every other square already reads 0.
  for (int i = 0; i < nrPinned; i++) pinDirection[pinnedSquares[i]] = 0;
  nrPinned = 0;
  int n = 0;
  if (k == 0) {  // a colour without a king (set-up positions): no pins, no checks
    nrCheckers = 0;
    return;
  }
  uint64_t diagonal = pieceBits[o | BISHOP] | pieceBits[o | QUEEN];
  uint64_t straight = pieceBits[o | ROOK] | pieceBits[o | QUEEN];
  bool knightChecks = (knightBits[k] & pieceBits[o | KNIGHT]) != 0;
  bool pawnChecks = (pawnAttackerBits[o][k] & pieceBits[o | PAWN]) != 0;
  uint64_t occupied = Occupied(), own = colourBits[s];
  // Only the lines that hold an enemy slider of their kind, in the fixed order.
  unsigned lines = LinesHolding(pinPassOrder, k, (diagonalBits[k] & diagonal) | (orthogonalBits[k] & straight));
  for (; lines; lines &= lines - 1) {
    int j = __builtin_ctz(lines);
    int slot = pinPassOrder.slot[j];
    uint64_t line = lineBits[k][slot];
    uint64_t sliders = line & ((j & 1) == 0 ? diagonal : straight);  // even: a diagonal
    uint64_t blockers = line & occupied;
    uint64_t first = NearestBit(blockers, slot);
    if (first & own) {
      if (NearestBit(blockers ^ first, slot) & sliders) {
        Square q = bitSquare[__builtin_ctzll(first)];
        pinDirection[q] = pinPassSteps[j];
        pinnedSquares[nrPinned++] = q;
      }
    } else if (first & sliders) {
      Square q = bitSquare[__builtin_ctzll(first)];
      if (n < 2) checkers[n] = Checker{q, pinPassSteps[j]};
      n++;
    }
  }
  // Knight and pawn checks are listed in table order, and only looked for when the enemy list
  // holds such a piece at a checking distance.
  if (knightChecks) {
    const Square *targets = knightTargets[k];
    for (int i = 0; i < 8 && targets[i]; i++) {
      if (board[targets[i]] == (o | KNIGHT)) {
        if (n < 2) checkers[n] = Checker{targets[i], 0};
        n++;
      }
    }
  }
  if (pawnChecks) {
    for (int i = 0; i < 2; i++) {
      int t = pawnCaptures[s][k][i];
      if (t && board[t] == (o | PAWN)) {
        if (n < 2) checkers[n] = Checker{(Square)t, 0};
        n++;
      }
    }
  }
  nrCheckers = (uint8_t)n;
}

// True when a piece of the given colour attacks the square on the board as it stands.
bool IsAttacked(Square s, int c) {
  if (s == 0) return false;  // a missing king is attacked by nothing
  if ((pawnAttackerBits[c][s] & pieceBits[c | PAWN]) || (knightBits[s] & pieceBits[c | KNIGHT]) ||
      (kingBits[s] & pieceBits[c | KING]))
    return true;
  uint64_t occupied = Occupied();
  uint64_t diagonal = pieceBits[c | BISHOP] | pieceBits[c | QUEEN];
  uint64_t straight = pieceBits[c | ROOK] | pieceBits[c | QUEEN];
  // Each kind of line is looked at only when a slider of that kind stands on one of them.
  if (diagonalBits[s] & diagonal) {
    for (int i = 0; i < 4; i++) {
      uint64_t line = lineBits[s][diagonalSlots[i]];
      if ((line & diagonal) && (NearestBit(line & occupied, diagonalSlots[i]) & diagonal)) return true;
    }
  }
  if (orthogonalBits[s] & straight) {
    for (int i = 0; i < 4; i++) {
      uint64_t line = lineBits[s][orthogonalSlots[i]];
      if ((line & straight) && (NearestBit(line & occupied, orthogonalSlots[i]) & straight)) return true;
    }
  }
  return false;
}

// Walks a 0-terminated ray list for at most `maximum` squares and reports the first occupied
// square and its piece.
bool FirstPieceOnRay(const Square *ray, int maximum, Square *square, Piece *piece) {
  for (int i = 0; i < maximum && ray[i]; i++) {
    uint8_t cell = board[ray[i]];
    if (cell == 0) continue;
    if (cell == OFF_BOARD) return false;
    *square = ray[i];
    *piece = cell;
    return true;
  }
  return false;
}

// The one pin the pin table cannot hold: capturing en passant lifts two pawns off the king's
// rank at once. True when that would expose the king to a rook or queen on the rank.
bool EnPassantExposesKing(Square from, Square victim) {
  int s = sideToMove;
  uint8_t own = board[from], enemy = board[victim];
  Lift(from, own);  // the cells and the square sets agree while the two pawns are off
  Lift(victim, enemy);
  bool exposed = false;
  Square k = kingSquare[s];
  for (int d = 2; d < 4; d++) {  // orthogonal directions +1 and -1
    Square q;
    Piece p;
    if (FirstPieceOnRay(orthogonalRays[k][d], 14, &q, &p) && (p & 1) != s &&
        (p & (ROOK | QUEEN)))
      exposed = true;
  }
  PutBack(from, own);
  PutBack(victim, enemy);
  return exposed;
}

static inline void Add(Move *&m, Square from, Square to, Piece captured, Piece promotion,
                       uint8_t flags) {
  m->from = from;
  m->to = to;
  m->captured = captured;
  m->promotion = promotion;
  m->flags = flags;
  m++;
}

// The four promotions of one pawn move, queen first.
static inline void AddPromotions(Move *&m, Square from, Square to, Piece captured, int s) {
  uint8_t flags = captured ? (FLAG_CAPTURE | FLAG_PROMOTION) : FLAG_PROMOTION;
  Add(m, from, to, captured, (Piece)(s | QUEEN), flags);
  Add(m, from, to, captured, (Piece)(s | KNIGHT), flags);
  Add(m, from, to, captured, (Piece)(s | ROOK), flags);
  Add(m, from, to, captured, (Piece)(s | BISHOP), flags);
}

static inline bool OnPromotionRank(Square a, int s) { return (a >> 4) == (s ? 8 : 3); }
static inline bool OnEnPassantRank(Square a, int s) { return (a >> 4) == (s ? 6 : 5); }

// Pawn captures (en passant included) of one pawn, subject to its pin.
static inline void PawnCaptures(Move *&m, Square a, int pin, int s) {
  Square ep = enPassantSquare[gamePly];
  for (int i = 0; i < 2; i++) {
    int step = pawnCaptureSteps[s][i];
    if (!AllowedByPin(pin, step)) continue;
    Square g = (Square)pawnCaptures[s][a][i];
    if (g == 0) continue;
    if (g == ep) {
      Square victim = pawnPushes[s ^ 1][g][0];
      if (!(OnEnPassantRank(kingSquare[s], s) && OnEnPassantRank(a, s) &&
            EnPassantExposesKing(a, victim)))
        Add(m, a, g, (Piece)((s ^ 1) | PAWN), 0, FLAG_EN_PASSANT | FLAG_CAPTURE);
    } else if (IsEnemy(board[g], s)) {
      if (OnPromotionRank(a, s))
        AddPromotions(m, a, g, board[g], s);
      else
        Add(m, a, g, board[g], 0, FLAG_CAPTURE);
    }
  }
}

static inline void PawnMoves(Move *&m, Square a, int pin, int s) {
  if (pin == 0 || pin == 16 || pin == -16) {
    Square g = pawnPushes[s][a][0];
    if (board[g] == 0) {
      if (OnPromotionRank(a, s)) {
        AddPromotions(m, a, g, 0, s);
      } else {
        Add(m, a, g, 0, 0, 0);
        Square d = pawnPushes[s][a][1];
        if (d && board[d] == 0) Add(m, a, d, 0, 0, FLAG_DOUBLE_STEP);
      }
    }
  }
  PawnCaptures(m, a, pin, s);
}

static inline void KnightMoves(Move *&m, Square a, int s, bool quiet) {
  const Square *targets = knightTargets[a];
  for (int i = 0; i < 8 && targets[i]; i++) {
    Square t = targets[i];
    uint8_t cell = board[t];
    if (cell == 0) {
      if (quiet) Add(m, a, t, 0, 0, 0);
    } else if ((cell & 1) != s) {
      Add(m, a, t, cell, 0, FLAG_CAPTURE);
    }
  }
}

static inline void SlideMoves(Move *&m, Square a, int step, int s) {
  int t = a + step;
  while (board[t] == 0) {
    Add(m, a, (Square)t, 0, 0, 0);
    t += step;
  }
  uint8_t cell = board[t];
  if (IsEnemy(cell, s)) Add(m, a, (Square)t, cell, 0, FLAG_CAPTURE);
}

static inline void SliderMoves(Move *&m, Square a, uint8_t piece, int pin, int s) {
  if (piece & (BISHOP | QUEEN)) {
    for (int i = 0; i < 4; i++)
      if (AllowedByPin(pin, diagonalSteps[i])) SlideMoves(m, a, diagonalSteps[i], s);
  }
  if (piece & (ROOK | QUEEN)) {
    for (int i = 0; i < 4; i++)
      if (AllowedByPin(pin, orthogonalSteps[i])) SlideMoves(m, a, orthogonalSteps[i], s);
  }
}


// The captures of a slider whose lines (`reach`) hold an enemy piece: only the lines that hold
// one are looked at, in generation order, and on each the first piece is the only candidate.
static inline void SliderCaptures(Move *&m, Square a, uint64_t reach, int pin, uint64_t enemies) {
  unsigned directions = LinesHolding(generationOrder, a, reach & enemies);
  uint64_t occupied = Occupied();
  for (; directions; directions &= directions - 1) {
    int j = __builtin_ctz(directions);
    if (!AllowedByPin(pin, generationSteps[j])) continue;
    int slot = generationOrder.slot[j];
    uint64_t first = NearestBit(lineBits[a][slot] & occupied, slot);
    if (first & enemies) {
      Square t = bitSquare[__builtin_ctzll(first)];
      Add(m, a, t, board[t], 0, FLAG_CAPTURE);
    }
  }
}

static inline bool CanCastleShort(int s) {
  if (!(castlingRights[gamePly] & (s ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT))) return false;
  Square f = s ? F1 : F8, g = s ? G1 : G8;
  return board[f] == 0 && board[g] == 0 && !IsAttacked(f, s ^ 1) && !IsAttacked(g, s ^ 1);
}

static inline bool CanCastleLong(int s) {
  if (!(castlingRights[gamePly] & (s ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG))) return false;
  Square d = s ? D1 : D8, c = s ? C1 : C8, b = s ? B1 : B8;
  return board[d] == 0 && board[c] == 0 && board[b] == 0 && !IsAttacked(d, s ^ 1) &&
         !IsAttacked(c, s ^ 1);
}

// King steps (orthogonal directions first) to squares the other colour does not attack, with
// the king lifted; castling only when not in check and quiet moves are wanted.
static inline void KingMoves(Move *&m, int s, bool quiet) {
  Square k = kingSquare[s];
  uint8_t king = board[k];
  Lift(k, king);
  for (int pass = 0; pass < 2; pass++) {
    const int16_t *steps = pass == 0 ? orthogonalSteps : diagonalSteps;
    for (int i = 0; i < 4; i++) {
      Square n = (Square)(k + steps[i]);
      uint8_t cell = board[n];
      if (cell == OFF_BOARD) continue;
      if (cell == 0) {
        if (quiet && !IsAttacked(n, s ^ 1)) Add(m, k, n, 0, 0, 0);
      } else if ((cell & 1) != s && !IsAttacked(n, s ^ 1)) {
        Add(m, k, n, cell, 0, FLAG_CAPTURE);
      }
    }
  }
  if (quiet && nrCheckers == 0) {
    if (CanCastleShort(s)) Add(m, k, s ? G1 : G8, 0, 0, FLAG_SHORT_CASTLING);
    if (CanCastleLong(s)) Add(m, k, s ? C1 : C8, 0, 0, FLAG_LONG_CASTLING);
  }
  PutBack(k, king);
}

// Moves of one piece that land on square e (a capture of the checker or an interposition),
// for the knights and sliders; pawns are handled by their callers.
static inline void PieceMovesTo(Move *&m, Square e, int s, Piece captured, uint8_t flags) {
  if (knightBits[e] & pieceBits[s | KNIGHT]) {
    const Square *targets = knightTargets[e];
    for (int i = 0; i < 8 && targets[i]; i++) {
      Square t = targets[i];
      if (board[t] == (s | KNIGHT) && pinDirection[t] == 0) Add(m, t, e, captured, 0, flags);
    }
  }
  uint64_t occupied = Occupied();
  uint64_t diagonal = pieceBits[s | BISHOP] | pieceBits[s | QUEEN];
  for (int i = 0; i < 4; i++) {
    int step = diagonalSteps[i];
    Square q = FirstOnLineIn(e, diagonalSlots[i], diagonal, occupied);
    if (q && AllowedByPin(pinDirection[q], step)) Add(m, q, e, captured, 0, flags);
  }
  uint64_t straight = pieceBits[s | ROOK] | pieceBits[s | QUEEN];
  for (int i = 0; i < 4; i++) {
    int step = orthogonalSteps[i];
    Square q = FirstOnLineIn(e, orthogonalSlots[i], straight, occupied);
    if (q && AllowedByPin(pinDirection[q], step)) Add(m, q, e, captured, 0, flags);
  }
}

// Pawn captures of the checker on c, en passant included.
static inline void PawnCapturesOfChecker(Move *&m, Square c, int s) {
  uint8_t victim = board[c];
  for (int i = 0; i < 2; i++) {
    Square f = (Square)pawnCaptures[s ^ 1][c][i];
    if (f == 0 || board[f] != (s | PAWN) || !AllowedByPin(pinDirection[f], c - f)) continue;
    if (OnPromotionRank(f, s))
      AddPromotions(m, f, c, victim, s);
    else
      Add(m, f, c, victim, 0, FLAG_CAPTURE);
  }
  Square behind = (Square)(s ? c + 16 : c - 16);
  if (enPassantSquare[gamePly] == behind) {
    static const int sides[2] = {1, -1};
    for (int i = 0; i < 2; i++) {
      Square f = (Square)(c + sides[i]);
      if (board[f] == (s | PAWN) && AllowedByPin(pinDirection[f], behind - f))
        Add(m, f, behind, (Piece)((s ^ 1) | PAWN), 0, FLAG_EN_PASSANT | FLAG_CAPTURE);
    }
  }
}

// Moves that block the line between the king and a checking slider on c.
static inline void Interpositions(Move *&m, Square c, int t, int s) {
  int back = s ? -16 : 16;
  for (Square e = (Square)(kingSquare[s] + t); e != c; e = (Square)(e + t)) {
    Square f = (Square)(e + back);
    uint8_t flags = 0;
    if (board[f] == 0 && RankOf(f) == (s ? 3 : 6)) {
      f = (Square)(f + back);
      flags = FLAG_DOUBLE_STEP;
    }
    if (board[f] == (s | PAWN)) {
      int pin = pinDirection[f];
      if (pin == 0 || pin == 16 || pin == -16) {
        if (OnPromotionRank(f, s))
          AddPromotions(m, f, e, 0, s);
        else
          Add(m, f, e, 0, 0, flags);
      }
    }
    PieceMovesTo(m, e, s, 0, 0);
  }
}

static inline void Evasions(Move *&m, int s) {
  Square c = checkers[0].square;
  int t = checkers[0].step;
  PawnCapturesOfChecker(m, c, s);
  PieceMovesTo(m, c, s, board[c], FLAG_CAPTURE);
  if (t != 0 && kingSquare[s] + t != c) Interpositions(m, c, t, s);
  KingMoves(m, s, true);
}

// Generates the legal moves of the side to move in the fixed generation order. The caller owns
// the list and releases it with ReleaseMoveList.
void GenerateMoves(MoveList &list) {
  ComputePinsAndChecks();
  int s = sideToMove;
  if (nrCheckers > 2) {
    printf("Error (times in check): %d\n", nrCheckers);
    list.moves = nullptr;
    list.count = 0;
    return;
  }
  Move *start = TakeBlock();
  Move *m = start;
  if (nrCheckers == 0) {
    for (int i = 0; i < nrPieces[s]; i++) {
      Square a = pieceList[s][i].square;
      uint8_t piece = pieceList[s][i].piece;
      int pin = pinDirection[a];
      if (piece & PAWN)
        PawnMoves(m, a, pin, s);
      else if (piece & KNIGHT) {
        if (pin == 0) KnightMoves(m, a, s, true);
      } else if (piece & KING)
        KingMoves(m, s, true);
      else
        SliderMoves(m, a, piece, pin, s);
    }
  } else if (nrCheckers == 1) {
    Evasions(m, s);
  } else {
    KingMoves(m, s, true);
  }
  FinishList(list, start, m, true);
}

// Generates the evasions when in check, else the captures (en passant included) and the
// promotions of the side to move. The caller owns the list. A caller that has just run the pin
// pass on this same position (the no-legal-move test does) may say so and skip it.
void GenerateCaptures(MoveList &list, bool pinsKnown) {
  if (!pinsKnown) ComputePinsAndChecks();
  int s = sideToMove;
  if (nrCheckers > 2) {
    printf("Error (times in check): %d\n", nrCheckers);
    list.moves = nullptr;
    list.count = 0;
    return;
  }
  Move *start = TakeBlock();
  Move *m = start;
  if (nrCheckers == 0) {
    // A piece whose reach on an empty board holds no enemy piece (nor the en-passant square,
    // for a pawn) has no capture: it is passed over without looking at its moves.
    uint64_t enemies = colourBits[s ^ 1];
    // The pawns that can take something or stand on the square before promotion, in one step.
    uint64_t pawnTargets = enemies | squareBit[enPassantSquare[gamePly]];
    constexpr uint64_t FILE_A = 0x0101010101010101ull, FILE_H = FILE_A << 7;
    constexpr uint64_t RANK_2 = 0xFFull << 8, RANK_7 = 0xFFull << 48;
    uint64_t activePawns = s ? ((pawnTargets >> 9) & ~FILE_H) | ((pawnTargets >> 7) & ~FILE_A) | RANK_7
                             : ((pawnTargets << 7) & ~FILE_H) | ((pawnTargets << 9) & ~FILE_A) | RANK_2;
    for (int i = 0; i < nrPieces[s]; i++) {
      Square a = pieceList[s][i].square;
      uint8_t piece = pieceList[s][i].piece;
      if (piece & PAWN) {
        if (!(squareBit[a] & activePawns)) continue;
        int pin = pinDirection[a];
        if ((pin == 0 || pin == 16 || pin == -16) && OnPromotionRank(a, s)) {
          Square g = pawnPushes[s][a][0];
          if (board[g] == 0) AddPromotions(m, a, g, 0, s);
        }
        PawnCaptures(m, a, pin, s);
      } else if (piece & KNIGHT) {
        if (pinDirection[a] == 0 && (knightBits[a] & enemies)) KnightMoves(m, a, s, false);
      } else if (piece & KING) {
        if (kingBits[a] & enemies) KingMoves(m, s, false);
      } else {
        uint64_t reach = ((piece & (BISHOP | QUEEN)) ? diagonalBits[a] : 0) |
                         ((piece & (ROOK | QUEEN)) ? orthogonalBits[a] : 0);
        if (reach & enemies) SliderCaptures(m, a, reach, pinDirection[a], enemies);
      }
    }
  } else if (nrCheckers == 1) {
    Evasions(m, s);
  } else {
    KingMoves(m, s, true);
  }
  FinishList(list, start, m, false);
}

// --- the no-legal-move test: the same rules, stopping at the first move found ---

static bool KingHasMove(int s) {
  Square k = kingSquare[s];
  if (k == 0) return false;  // a colour without a king (set-up positions)
  uint8_t king = board[k];
  Lift(k, king);
  bool found = false;
  for (int pass = 0; pass < 2 && !found; pass++) {
    const int16_t *steps = pass == 0 ? orthogonalSteps : diagonalSteps;
    for (int i = 0; i < 4; i++) {
      Square n = (Square)(k + steps[i]);
      uint8_t cell = board[n];
      if (cell == OFF_BOARD || (cell != 0 && (cell & 1) == s)) continue;
      if (!IsAttacked(n, s ^ 1)) {
        found = true;
        break;
      }
    }
  }
  if (!found && nrCheckers == 0) found = CanCastleShort(s) || CanCastleLong(s);
  PutBack(k, king);
  return found;
}

static bool PawnHasMove(Square a, int pin, int s) {
  if ((pin == 0 || pin == 16 || pin == -16) && board[pawnPushes[s][a][0]] == 0) return true;
  Square ep = enPassantSquare[gamePly];
  for (int i = 0; i < 2; i++) {
    int step = pawnCaptureSteps[s][i];
    if (!AllowedByPin(pin, step)) continue;
    Square g = (Square)pawnCaptures[s][a][i];
    if (g == 0) continue;
    if (g == ep) {
      if (!(OnEnPassantRank(kingSquare[s], s) && OnEnPassantRank(a, s) &&
            EnPassantExposesKing(a, pawnPushes[s ^ 1][g][0])))
        return true;
    } else if (IsEnemy(board[g], s)) {
      return true;
    }
  }
  return false;
}

static bool PieceCanReach(Square e, int s) {
  if (knightBits[e] & pieceBits[s | KNIGHT]) {
    const Square *targets = knightTargets[e];
    for (int i = 0; i < 8 && targets[i]; i++)
      if (board[targets[i]] == (s | KNIGHT) && pinDirection[targets[i]] == 0) return true;
  }
  uint64_t occupied = Occupied();
  uint64_t diagonal = pieceBits[s | BISHOP] | pieceBits[s | QUEEN];
  uint64_t straight = pieceBits[s | ROOK] | pieceBits[s | QUEEN];
  for (int i = 0; i < 4; i++) {
    Square q = FirstOnLineIn(e, diagonalSlots[i], diagonal, occupied);
    if (q && AllowedByPin(pinDirection[q], diagonalSteps[i])) return true;
  }
  for (int i = 0; i < 4; i++) {
    Square q = FirstOnLineIn(e, orthogonalSlots[i], straight, occupied);
    if (q && AllowedByPin(pinDirection[q], orthogonalSteps[i])) return true;
  }
  return false;
}

static bool CheckerCanBeCaptured(Square c, int s) {
  for (int i = 0; i < 2; i++) {
    Square f = (Square)pawnCaptures[s ^ 1][c][i];
    if (f && board[f] == (s | PAWN) && AllowedByPin(pinDirection[f], c - f)) return true;
  }
  Square behind = (Square)(s ? c + 16 : c - 16);
  if (enPassantSquare[gamePly] == behind) {
    for (int d = -1; d <= 1; d += 2) {
      Square f = (Square)(c + d);
      if (board[f] == (s | PAWN) && AllowedByPin(pinDirection[f], behind - f)) return true;
    }
  }
  return PieceCanReach(c, s);
}

static bool CheckCanBeBlocked(Square c, int t, int s) {
  int back = s ? -16 : 16;
  for (Square e = (Square)(kingSquare[s] + t); e != c; e = (Square)(e + t)) {
    Square f = (Square)(e + back);
    if (board[f] == 0 && RankOf(f) == (s ? 3 : 6)) f = (Square)(f + back);
    if (board[f] == (s | PAWN)) {
      int pin = pinDirection[f];
      if (pin == 0 || pin == 16 || pin == -16) return true;
    }
    if (PieceCanReach(e, s)) return true;
  }
  return false;
}

// True when the side to move has no legal move; leaves the pin and check tables filled.
bool HasNoLegalMove() {
  ComputePinsAndChecks();
  int s = sideToMove;
  if (nrCheckers == 0) {
    for (int i = 0; i < nrPieces[s]; i++) {
      Square a = pieceList[s][i].square;
      uint8_t piece = pieceList[s][i].piece;
      int pin = pinDirection[a];
      if (piece & PAWN) {
        if (PawnHasMove(a, pin, s)) return false;
      } else if (piece & KNIGHT) {
        if (pin != 0) continue;
        const Square *targets = knightTargets[a];
        for (int j = 0; j < 8 && targets[j]; j++) {
          uint8_t cell = board[targets[j]];
          if (cell == 0 || (cell & 1) != s) return false;
        }
      } else if (piece & KING) {
        continue;  // the king's squares cost attack tests: looked at last
      } else {
        for (int pass = 0; pass < 2; pass++) {
          if (!(piece & (pass == 0 ? (BISHOP | QUEEN) : (ROOK | QUEEN)))) continue;
          const int16_t *steps = pass == 0 ? diagonalSteps : orthogonalSteps;
          for (int j = 0; j < 4; j++) {
            if (!AllowedByPin(pin, steps[j])) continue;
            uint8_t cell = board[a + steps[j]];
            if (cell == 0 || IsEnemy(cell, s)) return false;
          }
        }
      }
    }
    return !KingHasMove(s);
  }
  if (nrCheckers == 1) {
    Square c = checkers[0].square;
    int t = checkers[0].step;
    if (CheckerCanBeCaptured(c, s)) return false;
    if (t != 0 && kingSquare[s] + t != c && CheckCanBeBlocked(c, t, s)) return false;
    return !KingHasMove(s);
  }
  if (nrCheckers == 2) return !KingHasMove(s);
  printf("Error (times in check): %d\n", nrCheckers);
  return true;
}

// --- single-move legality, for moves taken from the table or from earlier lines ---

// Direction of a sliding move from a to b along `steps`, or 0 when b is not on a free line.
static int SlideDirection(Square a, Square b, const int16_t *steps) {
  for (int i = 0; i < 4; i++) {
    int step = steps[i];
    int t = a + step;
    while (board[t] == 0 && t != b) t += step;
    if (t == b) return step;
  }
  return 0;
}

// True when the move is one of the legal moves of the position, all five fields included,
// without generating the list: the pin pass, then the rules of the generator for one move.
bool IsLegalMove(const Move &mv) {
  int s = sideToMove;
  if (mv.from >= SQUARE_TABLE || mv.to >= SQUARE_TABLE) return false;
  uint8_t piece = board[mv.from];
  if (piece == 0 || piece == OFF_BOARD || (piece & 1) != s) return false;
  uint8_t target = board[mv.to];
  if (target == OFF_BOARD || (target != 0 && (target & 1) == s)) return false;
  ComputePinsAndChecks();
  if (nrCheckers > 2) return false;
  bool capture = target != 0;
  bool ep = (piece & PAWN) && mv.to == enPassantSquare[gamePly] && target == 0 &&
            mv.to != NO_EN_PASSANT;
  uint8_t expectedFlags = capture ? FLAG_CAPTURE : 0;
  Piece expectedCaptured = target;

  if (piece & KING) {
    if (mv.promotion) return false;
    if (mv.flags & (FLAG_SHORT_CASTLING | FLAG_LONG_CASTLING)) {
      if (nrCheckers || mv.captured || mv.from != (s ? E1 : E8)) return false;
      if (mv.flags == FLAG_SHORT_CASTLING) return mv.to == (s ? G1 : G8) && CanCastleShort(s);
      if (mv.flags == FLAG_LONG_CASTLING) return mv.to == (s ? C1 : C8) && CanCastleLong(s);
      return false;
    }
    int d = mv.to - mv.from;
    bool step = false;
    for (int i = 0; i < 4; i++) step |= d == diagonalSteps[i] || d == orthogonalSteps[i];
    if (!step || mv.flags != expectedFlags || mv.captured != expectedCaptured) return false;
    Lift(mv.from, piece);
    bool safe = !IsAttacked(mv.to, s ^ 1);
    PutBack(mv.from, piece);
    return safe;
  }
  if (nrCheckers == 2) return false;
  int pin = pinDirection[mv.from];
  int direction = 0;  // the line the piece moves along, for the pin test
  if (piece & PAWN) {
    int forward = s ? 16 : -16;
    int d = mv.to - mv.from;
    if (d == forward && !capture) {
      direction = forward;
    } else if (d == 2 * forward && !capture && pawnPushes[s][mv.from][1] == mv.to &&
               board[mv.from + forward] == 0) {
      direction = forward;
      expectedFlags = FLAG_DOUBLE_STEP;
    } else if ((d == pawnCaptureSteps[s][0] || d == pawnCaptureSteps[s][1]) && (capture || ep)) {
      direction = d;
      if (ep) {
        expectedFlags = FLAG_EN_PASSANT | FLAG_CAPTURE;
        expectedCaptured = (Piece)((s ^ 1) | PAWN);
        if (OnEnPassantRank(kingSquare[s], s) && OnEnPassantRank(mv.from, s) &&
            EnPassantExposesKing(mv.from, pawnPushes[s ^ 1][mv.to][0]))
          return false;
      }
    } else {
      return false;
    }
    if (OnPromotionRank(mv.from, s)) {
      Piece p = mv.promotion;
      if ((p & 1) != s || (p & ~1) == 0 || !(p & (QUEEN | KNIGHT | ROOK | BISHOP)) ||
          __builtin_popcount(p & ~1) != 1)
        return false;
      expectedFlags |= FLAG_PROMOTION;
    } else if (mv.promotion) {
      return false;
    }
  } else {
    if (mv.promotion) return false;
    if (piece & KNIGHT) {
      bool reach = false;
      for (int i = 0; i < 8; i++) reach |= mv.to - mv.from == knightSteps[i];
      if (!reach || pin != 0) return false;
    } else {
      if (piece & (BISHOP | QUEEN)) direction = SlideDirection(mv.from, mv.to, diagonalSteps);
      if (!direction && (piece & (ROOK | QUEEN)))
        direction = SlideDirection(mv.from, mv.to, orthogonalSteps);
      if (!direction) return false;
    }
  }
  if (mv.flags != expectedFlags || mv.captured != expectedCaptured) return false;
  if (direction && !AllowedByPin(pin, direction)) return false;
  if (nrCheckers == 1) {
    Square c = checkers[0].square;
    int t = checkers[0].step;
    if (ep && pawnPushes[s ^ 1][mv.to][0] == c) return true;  // takes the checking pawn
    if (mv.to == c) return true;
    if (t == 0) return false;
    for (Square e = (Square)(kingSquare[s] + t); e != c; e = (Square)(e + t))
      if (e == mv.to) return true;
    return false;
  }
  return true;
}

// Why the position cannot be played from (edit mode accepts any placement), or null: a colour
// with two kings, or a king of the side not to move standing in check. Moves and searches from
// such a position could take a king and break the piece lists.
const char *PositionFault() {
  int kings[2] = {0, 0};
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < nrPieces[c]; i++) kings[c] += (pieceList[c][i].piece & KING) != 0;
  if (kings[0] > 1 || kings[1] > 1) return "more than one king of a colour";
  int waiting = sideToMove ^ 1;
  if (kings[waiting] && IsAttacked(kingSquare[waiting], sideToMove)) return "the side not to move is in check";
  return nullptr;
}
