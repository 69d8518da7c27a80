// The strong table shared by several threads: an entry whose check and data come from two
// different writes (torn by two threads storing at once) is never taken for a hit, for either
// of the positions whose writes it mixes, while a whole entry is found as stored.
#include <gtest/gtest.h>

#include "board/board.h"
#include "strong/table.h"
#include "support.h"

namespace {

// A one-bucket table, so that every key lands in the same entry.
struct OneBucketTable {
  StrongBucket bucket;
  StrongTable table;
};

void MakeOneBucketTable(OneBucketTable &t) {
  t.bucket = StrongBucket{};
  t.table = StrongTable{&t.bucket, 1, 0};
}

// How an entry is torn: which of its data bits and whether its check come from the other write.
struct Tear {
  const char *what;
  uint64_t dataFromOther;  // mask of the data word's bits taken from the other write
  bool checkFromOther;
};

const Tear tears[] = {
    {"the data word of the other write", ~0ull, false},
    {"the check of the other write", 0, true},
    {"the low half of the data from the other write", 0x00000000FFFFFFFFull, false},
    {"the high half of the data from the other write", 0xFFFFFFFF00000000ull, false},
    {"only the move from the other write", 0x000000000000FFFFull, false},
    {"only the score from the other write", 0x00000000FFFF0000ull, false},
    {"only the evaluation from the other write", 0x0000FFFF00000000ull, false},
    {"only the depth, generation and bound from the other write", 0xFFFF000000000000ull, false},
};

}  // namespace

TEST(StrongTable, ATornEntryIsNeverAHit) {
  InitEngineForTests();
  // Two positions that differ in every field of their entries.
  SetUpPosition("startpos");
  uint64_t keyA = PositionKey();
  Move moveA = FindMove("e2", "e4");
  SetUpLine("startpos", "d2d4");
  uint64_t keyB = PositionKey();
  Move moveB = FindMove("d7", "d5");
  ASSERT_NE((uint16_t)keyA, (uint16_t)keyB);
  OneBucketTable a, b;
  MakeOneBucketTable(a);
  MakeOneBucketTable(b);
  StoreStrongTable(a.table, keyA, 7, 35, 20, TT_BOUND_EXACT, moveA, 0);
  StoreStrongTable(b.table, keyB, 4, -60, -45, TT_BOUND_LOWER, moveB, 0);
  // Whole entries are found with what was stored.
  SetUpPosition("startpos");
  TableHit whole = ProbeStrongTable(a.table, keyA, 0);
  ASSERT_TRUE(whole.found);
  EXPECT_EQ(whole.score, 35);
  EXPECT_EQ(whole.eval, 20);
  EXPECT_EQ(whole.depth, 7);
  EXPECT_EQ(whole.bound, TT_BOUND_EXACT);
  EXPECT_EQ(MoveCoordinates(whole.move), "e2e4");
  SetUpLine("startpos", "d2d4");
  ASSERT_TRUE(ProbeStrongTable(b.table, keyB, 0).found);
  for (const Tear &t : tears) {
    OneBucketTable torn;
    torn.bucket = a.bucket;
    torn.table = StrongTable{&torn.bucket, 1, 0};
    torn.bucket.data[0] = (a.bucket.data[0] & ~t.dataFromOther) | (b.bucket.data[0] & t.dataFromOther);
    if (t.checkFromOther) torn.bucket.checks[0] = b.bucket.checks[0];
    SetUpPosition("startpos");
    EXPECT_FALSE(ProbeStrongTable(torn.table, keyA, 0).found) << t.what;
    SetUpLine("startpos", "d2d4");
    EXPECT_FALSE(ProbeStrongTable(torn.table, keyB, 0).found) << t.what;
  }
}
