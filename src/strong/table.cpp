// Allocation, probe and store of the strong style's table. Entries are written without locks,
// the data word and its check one access each: a probe that meets an entry whose check and data
// come from two different writes decodes a wrong key and passes it by (all but one in 65536 such
// mixtures, the rate at which two positions share 16 key bits anyway), and a stored move is used
// only when it is legal here, so searches on several threads may share one table.
#include "strong/table.h"

#include <cstdlib>
#include <cstring>

#include "board/bitboards.h"
#include "board/move_gen.h"
#include "strong/request.h"
#include "strong/threads.h"

// Frees the buckets of a table and gives it `megabytes` of new, empty ones (at least one
// bucket); false when the memory cannot be had, and then the table is empty.
bool ResizeStrongTable(StrongTable &table, size_t megabytes) {
  FreeStrongTable(table);
  uint64_t count = (uint64_t)megabytes * 1024 * 1024 / sizeof(StrongBucket);
  if (count < 1) count = 1;
  table.buckets = (StrongBucket *)calloc(count, sizeof(StrongBucket));
  if (!table.buckets) return false;
  table.nrBuckets = count;
  table.generation = 0;
  return true;
}

// Gives the table's memory back; the table is empty afterwards. Helpers still winding down from
// the last search are waited for first, here and wherever the table changes as a whole.
void FreeStrongTable(StrongTable &table) {
  WaitForHelperThreads();
  free(table.buckets);
  table.buckets = nullptr;
  table.nrBuckets = 0;
}

// Empties every entry (a new game, or a bench position).
void ClearStrongTable(StrongTable &table) {
  WaitForHelperThreads();
  if (table.buckets) memset(table.buckets, 0, table.nrBuckets * sizeof(StrongBucket));
  table.generation = 0;
}

// A new search: entries stored from now on are one generation younger than the old ones.
void AgeStrongTable(StrongTable &table) { table.generation = (uint8_t)(table.generation + 4); }

// The position's key as 64 bits.
uint64_t PositionKey() {
  const HashKey &k = hashKeyHistory[gamePly];
  return (uint64_t)k.high << 32 | k.low;
}

// The data word and the check of an entry, each read or written as one access: another thread
// may write the entry meanwhile.
static inline uint64_t LoadData(const StrongBucket &b, int i) { return __atomic_load_n(&b.data[i], __ATOMIC_RELAXED); }
static inline uint16_t LoadCheck(const StrongBucket &b, int i) { return __atomic_load_n(&b.checks[i], __ATOMIC_RELAXED); }

// 16 bits that depend on every bit of a data word (the top of its product with an odd constant).
static inline uint16_t FoldData(uint64_t data) { return (uint16_t)((data * 0x9E3779B97F4A7C15ull) >> 48); }

// The key bits an entry stands for, from its check and the data word read with it.
static inline uint16_t EntryKey(const StrongBucket &b, int i, uint64_t data) {
  return (uint16_t)(LoadCheck(b, i) ^ FoldData(data));
}

// The fields of a data word (the layout is in table.h).
static inline uint16_t MoveOf(uint64_t data) { return (uint16_t)data; }
static inline int16_t ScoreOf(uint64_t data) { return (int16_t)(data >> 16); }
static inline int16_t EvalOf(uint64_t data) { return (int16_t)(data >> 32); }
static inline uint8_t DepthOf(uint64_t data) { return (uint8_t)(data >> 48); }
static inline uint8_t GenBoundOf(uint64_t data) { return (uint8_t)(data >> 56); }

// The bucket of a key: the high half of key * count, so every bucket count works.
static inline StrongBucket &BucketOf(const StrongTable &table, uint64_t key) {
  return table.buckets[(uint64_t)(((unsigned __int128)key * table.nrBuckets) >> 64)];
}

// Mate scores are stored relative to the node (mate in so many plies from here) and read back
// relative to the root.
int ScoreToTable(int score, int ply) {
  if (score >= MATE_SCORE_BOUND) return score + ply;
  if (score <= -MATE_SCORE_BOUND) return score - ply;
  return score;
}

int ScoreFromTable(int score, int ply) {
  if (score >= MATE_SCORE_BOUND) return score - ply;
  if (score <= -MATE_SCORE_BOUND) return score + ply;
  return score;
}

// Packs a move into 16 bits: from-square bit number in bits 0-5, to-square in 6-11, promotion
// piece (knight 0, bishop 1, rook 2, queen 3) in 12-13, bit 14 for a promotion and bit 15 for
// castling (in Chess960 a castling king may step one square, or none, like an ordinary move).
uint16_t PackMove(const Move &m) {
  if (!m.from) return 0;
  unsigned code = (unsigned)__builtin_ctzll(squareBit[m.from]) | (unsigned)__builtin_ctzll(squareBit[m.to]) << 6;
  if (m.promotion) {
    unsigned piece = (m.promotion & KNIGHT) ? 0 : (m.promotion & BISHOP) ? 1 : (m.promotion & ROOK) ? 2 : 3;
    code |= piece << 12 | 1u << 14;
  }
  if (m.flags & CASTLING_FLAGS) code |= 1u << 15;
  return (uint16_t)code;
}

// The move of the side to move that a packed code stands for in the position on the board,
// with its victim and flags filled in from the board; the caller tests it for legality.
Move UnpackMove(uint16_t code) {
  Move m = {0, 0, 0, 0, 0};
  if (!code) return m;
  m.from = bitSquare[code & 63];
  m.to = bitSquare[(code >> 6) & 63];
  int s = sideToMove;
  uint8_t piece = board[m.from];
  if (code & (1u << 15)) {
    m.flags = FileOf(m.to) == 7 ? FLAG_SHORT_CASTLING : FLAG_LONG_CASTLING;
    return m;
  }
  m.captured = board[m.to];
  if (m.captured) m.flags = FLAG_CAPTURE;
  if (piece & PAWN) {
    int d = m.to - m.from;
    if (m.to == enPassantSquare[gamePly] && !m.captured && (d == 15 || d == 17 || d == -15 || d == -17)) {
      m.flags = FLAG_EN_PASSANT | FLAG_CAPTURE;
      m.captured = (Piece)((s ^ 1) | PAWN);
    } else if (d == 32 || d == -32) {
      m.flags = FLAG_DOUBLE_STEP;
    }
  }
  if (code & (1u << 14)) {
    static const uint8_t types[4] = {KNIGHT, BISHOP, ROOK, QUEEN};
    m.promotion = (Piece)(s | types[(code >> 12) & 3]);
    m.flags |= FLAG_PROMOTION;
  }
  return m;
}

// Looks the key up; a hit gives the score relative to the root and the stored move when it is
// legal in the position on the board.
TableHit ProbeStrongTable(const StrongTable &table, uint64_t key, int ply) {
  TableHit hit = {false, {0, 0, 0, 0, 0}, 0, SCORE_NONE, 0, TT_BOUND_NONE};
  if (!table.buckets) return hit;
  const StrongBucket &bucket = BucketOf(table, key);
  uint16_t key16 = (uint16_t)key;
  for (int i = 0; i < TT_BUCKET_ENTRIES; i++) {
    uint64_t data = LoadData(bucket, i);  // every field below comes from this one read
    if (EntryKey(bucket, i, data) != key16 || DepthOf(data) == 0) continue;
    hit.found = true;
    hit.score = ScoreFromTable(ScoreOf(data), ply);
    hit.eval = EvalOf(data);
    hit.depth = DepthOf(data) - TT_DEPTH_OFFSET;
    hit.bound = GenBoundOf(data) & 3;
    Move m = UnpackMove(MoveOf(data));
    if (m.from && IsLegalMove(m)) hit.move = m;
    return hit;
  }
  return hit;
}

// Stores a node's result: into the entry of the same key, else into the entry whose depth,
// less its age, is lowest. An entry of the same key keeps its move when none comes, and keeps a
// deeper result of this search unless the new one is exact.
void StoreStrongTable(StrongTable &table, uint64_t key, int depth, int score, int eval, uint8_t bound,
                      const Move &move, int ply) {
  if (!table.buckets) return;
  StrongBucket &bucket = BucketOf(table, key);
  uint16_t key16 = (uint16_t)key;
  int target = 0;
  uint64_t old = LoadData(bucket, 0);
  bool sameKey = false;
  int worst = 1 << 30;
  for (int i = 0; i < TT_BUCKET_ENTRIES; i++) {
    uint64_t data = LoadData(bucket, i);
    if (EntryKey(bucket, i, data) == key16 || DepthOf(data) == 0) {
      target = i;
      old = data;
      sameKey = DepthOf(data) != 0;
      break;
    }
    int age = ((table.generation - (GenBoundOf(data) & ~3)) & 0xFF) / 4;
    int worth = DepthOf(data) - TT_AGE_WEIGHT * age;
    if (worth < worst) {
      worst = worth;
      target = i;
      old = data;
    }
  }
  uint16_t packed = PackMove(move);
  if (sameKey && !packed) packed = MoveOf(old);
  if (sameKey && bound != TT_BOUND_EXACT && (GenBoundOf(old) & ~3) == table.generation &&
      DepthOf(old) > depth + TT_DEPTH_OFFSET + 2)
    return;
  int stored = depth + TT_DEPTH_OFFSET;
  if (stored < 1) stored = 1;
  if (stored > 255) stored = 255;
  uint64_t data = (uint64_t)packed | (uint64_t)(uint16_t)ScoreToTable(score, ply) << 16 |
                  (uint64_t)(uint16_t)eval << 32 | (uint64_t)stored << 48 |
                  (uint64_t)(uint8_t)(table.generation | bound) << 56;
  __atomic_store_n(&bucket.data[target], data, __ATOMIC_RELAXED);
  __atomic_store_n(&bucket.checks[target], (uint16_t)(key16 ^ FoldData(data)), __ATOMIC_RELAXED);
}

// Entries of this generation per thousand, counted over the first thousand buckets.
int StrongTableFullness(const StrongTable &table) {
  uint64_t n = table.nrBuckets < 1000 ? table.nrBuckets : 1000;
  if (!n) return 0;
  int used = 0;
  for (uint64_t i = 0; i < n; i++)
    for (int k = 0; k < TT_BUCKET_ENTRIES; k++) {
      uint64_t data = LoadData(table.buckets[i], k);
      used += DepthOf(data) != 0 && (GenBoundOf(data) & ~3) == table.generation;
    }
  return (int)(used * 1000 / (n * TT_BUCKET_ENTRIES));
}
