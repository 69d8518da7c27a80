// The strong style's transposition table: buckets of three ten-byte entries, each with 16 key
// bits, the move, the score (mates relative to the node), the static evaluation, the depth and a
// generation with the bound. A table is an object the caller owns and passes to the searches,
// and searches on several threads may share one: every entry carries its own check, so a read
// that meets an entry half written by another thread does not take it for a hit.
#pragma once

// includes
#include <cstddef>
#include <cstdint>

#include "board/board.h"

// constants
constexpr uint8_t TT_BOUND_NONE = 0;
constexpr uint8_t TT_BOUND_UPPER = 1;   // the score is at most the stored one
constexpr uint8_t TT_BOUND_LOWER = 2;   // the score is at least the stored one
constexpr uint8_t TT_BOUND_EXACT = 3;
constexpr int TT_BUCKET_ENTRIES = 3;
constexpr int TT_DEPTH_OFFSET = 2;      // stored depth = depth + offset, 0 marks an empty entry
constexpr int TT_AGE_WEIGHT = 8;        // a generation of age counts like this many plies of depth

// types
// A bucket of 32 bytes. An entry is its data word, written and read as one 64-bit access, and
// its check: the key's low 16 bits XOR-ed with a 16-bit fold of the data word. A check read with
// the data word of another write (two threads storing into the entry at once) decodes to
// another key, so the probe passes it by.
//   data bits  0-15  move, packed by PackMove (0 for none)
//   data bits 16-31  score, mates relative to the node
//   data bits 32-47  static evaluation
//   data bits 48-55  depth + TT_DEPTH_OFFSET (0: the entry is empty)
//   data bits 56-63  generation in bits 2-7, bound in bits 0-1
// Example: key ...BEEF, move 0x0C1C, score 25, eval 30, depth 5, generation 4, exact bound gives
// data 0x0707001E00190C1C and check 0xBEEF ^ fold(data).
struct StrongBucket {
  uint16_t checks[TT_BUCKET_ENTRIES];
  uint16_t padding;
  uint64_t data[TT_BUCKET_ENTRIES];
};

struct StrongTable {
  StrongBucket *buckets;
  uint64_t nrBuckets;
  uint8_t generation;   // advanced by every search, in steps of 4 (the bits above the bound)
};

// What a probe found.
struct TableHit {
  bool found;
  Move move;            // from 0 when none or not legal here
  int score;            // relative to the root again (mate distances adjusted)
  int eval;
  int depth;
  uint8_t bound;
};

// operations
bool ResizeStrongTable(StrongTable &table, size_t megabytes);
void FreeStrongTable(StrongTable &table);
void ClearStrongTable(StrongTable &table);
void AgeStrongTable(StrongTable &table);
uint64_t PositionKey();
TableHit ProbeStrongTable(const StrongTable &table, uint64_t key, int ply);
void StoreStrongTable(StrongTable &table, uint64_t key, int depth, int score, int eval, uint8_t bound,
                      const Move &move, int ply);
int StrongTableFullness(const StrongTable &table);
uint16_t PackMove(const Move &move);
Move UnpackMove(uint16_t code);
int ScoreToTable(int score, int ply);
int ScoreFromTable(int score, int ply);
