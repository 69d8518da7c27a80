// Probe and store: where each keep method puts a colliding entry, read counts, mate-score
// distance conversion and the decoding of stored moves.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "classic/transposition.h"
#include "support.h"

namespace {

// Two keys with the same index and different positions, in a table of 2^8 entries per level.
const HashKey keyA = {0x12345605u, 0x0000000Au};
const HashKey keyB = {0xABCDEF05u, 0x0000000Bu};

// A small table of the built-in configuration; tests change its keep method and levels, so
// the next test finds a fresh one.
struct Fixture {
  Fixture() {
    InitEngineForTests(9);  // nrTtBits 8 after allocation
    AgeTable(gamePly);
    ResetTableCounters();
  }
  ~Fixture() { InitEngineForTests(9); }
};

const Move someMove = {MakeSquare(7, 1), MakeSquare(6, 3), 0, 0, 0};  // g1-f3

void StoreFor(const HashKey &key, int draft, uint8_t flag, int score, uint32_t size, int distance = 0) {
  hashKeyHistory[gamePly] = key;
  StoreTable(draft, flag, score, someMove, size, distance);
}

uint32_t Index(const HashKey &key) { return key.low & ((1u << nrTtBits) - 1); }
const TtEntry &Slot(const HashKey &key, int level) {
  return transpositionTable[Index(key) + (level == 2 ? (1u << nrTtBits) : 0)];
}
bool Holds(const TtEntry &e, const HashKey &key) {
  return (e.lockAndInfo & 3) && e.keyHigh == key.high;
}

}  // namespace

TEST(Table, KeepMethodsPlaceCollidingEntries) {
  // Slot 1 holds A (draft 5, size 100); B (draft d, size s) arrives with the same index.
  struct Case {
    uint8_t keep;
    uint8_t twoLevel;
    int draft;
    uint32_t size;
    uint8_t newFlag;
    char slot1;  // which position slot 1 holds afterwards
    char slot2;  // '-' for an empty slot 2
  };
  static const Case cases[] = {
      {KEEP_NEW, 1, 9, 900, BOUND_LOWER, 'A', 'B'},
      {KEEP_OLD, 1, 9, 900, BOUND_LOWER, 'A', 'B'},
      {KEEP_DEEP, 1, 5, 1, BOUND_LOWER, 'B', 'A'},   // equal draft: the new entry wins
      {KEEP_DEEP, 1, 4, 900, BOUND_LOWER, 'A', 'B'},
      {KEEP_BIG1, 1, 1, 100, BOUND_LOWER, 'B', 'A'},  // equal size: the new entry wins
      {KEEP_BIG1, 1, 9, 99, BOUND_LOWER, 'A', 'B'},
      {KEEP_BIGALL, 1, 1, 101, BOUND_LOWER, 'B', 'A'},
      {KEEP_NEW, 0, 1, 1, BOUND_LOWER, 'B', '-'},
      {KEEP_OLD, 0, 9, 900, BOUND_LOWER, 'A', '-'},
      {KEEP_OLD, 0, 1, 1, BOUND_EXACT, 'B', '-'},    // an exact result replaces a bound
      {KEEP_DEEP, 0, 5, 1, BOUND_LOWER, 'B', '-'},
      {KEEP_DEEP, 0, 4, 900, BOUND_LOWER, 'A', '-'},
      {KEEP_BIG1, 0, 9, 99, BOUND_LOWER, 'A', '-'},
      {KEEP_BIGALL, 0, 1, 100, BOUND_LOWER, 'B', '-'},
  };
  for (const Case &c : cases) {
    Fixture f;
    keepMethod = c.keep;
    twoLevelTable = c.twoLevel;
    StoreFor(keyA, 5, BOUND_UPPER, 10, 100);
    StoreFor(keyB, c.draft, c.newFlag, 20, c.size);
    const char *label = "keep method case";
    const TtEntry &one = Slot(keyA, 1), &two = Slot(keyA, 2);
    EXPECT_TRUE(Holds(one, c.slot1 == 'A' ? keyA : keyB)) << label << " " << (int)c.keep << " " << (int)c.twoLevel;
    if (c.slot2 == '-')
      EXPECT_EQ(two.lockAndInfo & 3, 0u) << (int)c.keep;
    else
      EXPECT_TRUE(Holds(two, c.slot2 == 'A' ? keyA : keyB)) << (int)c.keep << " " << c.draft;
    EXPECT_EQ(ttCollisions, 1u);
    EXPECT_EQ(ttWrites, 2u);
  }
}

TEST(Table, OldEntriesGiveWayBeforeAnyKeepMethod) {
  Fixture f;
  keepMethod = KEEP_OLD;
  AgeTable(0);
  StoreFor(keyA, 5, BOUND_UPPER, 10, 100);  // time stamp 0
  AgeTable(721);                            // 720 + 0 < 721: A is old now
  StoreFor(keyB, 1, BOUND_UPPER, 10, 1);
  EXPECT_TRUE(Holds(Slot(keyA, 1), keyB));
  EXPECT_TRUE(Holds(Slot(keyA, 2), keyA));
  EXPECT_EQ(ttCollisions, 0u);
  EXPECT_EQ(Slot(keyA, 2).timeStamp, 0) << "the moved entry keeps its stamp";
}

TEST(Table, ProbeCountsReadsAndHitsPerLevel) {
  Fixture f;
  ProbeResult r;
  // Slot 1 empty: a miss after one read, even though slot 2 holds the position.
  hashKeyHistory[gamePly] = keyB;
  transpositionTable[Index(keyB) + (1u << nrTtBits)] = TtEntry{(keyB.low & ~255u) | (3u << 2) | 1u, keyB.high, 16000, 7, 0};
  EXPECT_FALSE(ProbeTable(r, 0));
  EXPECT_EQ(ttReads, 1u);
  // Slot 1 taken by another position: two reads, and a hit on slot 2.
  StoreFor(keyA, 2, BOUND_UPPER, 0, 1);
  hashKeyHistory[gamePly] = keyB;
  EXPECT_TRUE(ProbeTable(r, 0));
  EXPECT_EQ(ttReads, 3u);
  EXPECT_EQ(ttHits, 1u);
  EXPECT_EQ(r.draft, 3);
  EXPECT_EQ(r.size, 7u);
  // A third position: a miss on both levels counts two reads.
  hashKeyHistory[gamePly] = HashKey{0x77777705u, 0x0000000Cu};
  EXPECT_FALSE(ProbeTable(r, 0));
  EXPECT_EQ(ttReads, 5u);
  EXPECT_EQ(ttHits, 1u);
}

TEST(Table, TheProbeWithoutTheMoveFindsWhatTheFullProbeFinds) {
  // Slot 1 holds A, slot 2 holds B (same index) with a mate score, a third position is absent:
  // both probes hit and miss alike, read as many slots, and agree on every field but the move.
  Fixture f;
  StoreFor(keyA, 5, BOUND_LOWER, 120, 33);
  hashKeyHistory[gamePly] = keyB;
  transpositionTable[Index(keyB) + (1u << nrTtBits)] =
      TtEntry{(keyB.low & ~255u) | (7u << 2) | BOUND_UPPER, keyB.high, 16000 + 9990, 44, 0};
  const HashKey keys[3] = {keyA, keyB, {0x77777705u, 0x0000000Cu}};
  for (const HashKey &k : keys) {
    hashKeyHistory[gamePly] = k;
    ProbeResult full = {}, bound = {};
    ResetTableCounters();
    bool fullHit = ProbeTable(full, 4);
    uint32_t fullReads = ttReads, fullHits = ttHits;
    ResetTableCounters();
    EXPECT_EQ(ProbeTableBound(bound, 4), fullHit) << k.high;
    EXPECT_EQ(ttReads, fullReads) << k.high;
    EXPECT_EQ(ttHits, fullHits) << k.high;
    if (!fullHit) continue;
    EXPECT_EQ(bound.draft, full.draft) << k.high;
    EXPECT_EQ(bound.flag, full.flag) << k.high;
    EXPECT_EQ(bound.score, full.score) << k.high;
    EXPECT_EQ(bound.size, full.size) << k.high;
  }
  hashKeyHistory[gamePly] = keyB;
  ProbeResult r;
  ASSERT_TRUE(ProbeTableBound(r, 4));
  EXPECT_EQ(r.score, 9986) << "the mate distance is taken from the root";
  EXPECT_EQ(r.draft, 7);
  EXPECT_EQ(r.size, 44u);
}

TEST(Table, MateScoresAreStoredRelativeToTheNode) {
  struct Case {
    int score;
    int storeDistance;
    int readDistance;
    int stored;
    int read;
  };
  static const Case cases[] = {
      {9995, 3, 1, 9998, 9997},
      {-9995, 3, 1, -9998, -9997},
      {-9899, 3, 1, -9899, -9899},
      {9899, 0, 5, 9899, 9899},
  };
  for (const Case &c : cases) {
    Fixture f;
    gamePly = 10;
    StoreFor(keyA, 4, BOUND_EXACT, c.score, 1, c.storeDistance);
    EXPECT_EQ((int)(Slot(keyA, 1).moveAndValue & 0x7FFF) - 16000, c.stored) << c.score;
    ProbeResult r;
    ASSERT_TRUE(ProbeTable(r, c.readDistance));
    EXPECT_EQ(r.score, c.read) << c.score;
    gamePly = 0;
  }
}

TEST(Table, StoredMovesDecodeInThePositionOfTheProbe) {
  Fixture f;
  // After e2-e4 d7-d5 e4-e5 f7-f5 White may take en passant on f6: the stored move decodes with
  // Black's pawn as victim although f6 is empty, and passes the sanity test.
  SetUpPosition("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
  AgeTable(gamePly);
  MoveList list;
  GenerateMoves(list);
  Move ep = {};
  for (int i = 0; i < list.count; i++)
    if (list.moves[i].flags & FLAG_EN_PASSANT) ep = list.moves[i];
  ReleaseMoveList(list);
  ASSERT_NE(ep.from, 0);
  StoreTable(3, BOUND_LOWER, 50, ep, 10, 0);
  ProbeResult r;
  ASSERT_TRUE(ProbeTable(r, 0));
  EXPECT_TRUE(IsSameMove(r.move, ep));
  EXPECT_EQ(r.move.captured, PAWN | BLACK);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(CheckHashMove(r.move, true));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // A promotion keeps its piece; the colour comes from the side to move.
  SetUpPosition("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  Move promote = {MakeSquare(2, 7), MakeSquare(2, 8), 0, (Piece)(ROOK | WHITE), FLAG_PROMOTION};
  StoreTable(1, BOUND_EXACT, 0, promote, 1, 0);
  ASSERT_TRUE(ProbeTable(r, 0));
  EXPECT_TRUE(IsSameMove(r.move, promote));
}

TEST(Table, SanityTestReportsAMoveThatDoesNotFit) {
  Fixture f;
  Move bad = {MakeSquare(5, 7), MakeSquare(5, 5), 0, 0, 0};  // e7-e5 with White to move
  testing::internal::CaptureStdout();
  EXPECT_FALSE(CheckHashMove(bad, true));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "# Illegal move:  e7-e5 \n# Error (Illegal move):  e7-e5 \n");
  EXPECT_EQ(illegalTtMoves, 1u);
}

TEST(Table, ExpectedCollisionsFollowTheOccupancyFormula) {
  Fixture f;  // 2 x 256 slots
  EXPECT_EQ(ExpectedCollisions(0), 0u);
  EXPECT_EQ(ExpectedCollisions(512), 188u);  // 512 - 512 * (1 - 1/e) = 188.4
}
