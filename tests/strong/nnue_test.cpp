// The strong style's network: the accumulators moved on by every kind of move equal those built
// afresh, the plain and vector paths give the same integers, a colour-mirrored position scores
// the same, a network file that is missing, cut short or foreign is refused while the network
// in use stays, and the search uses the network exactly when Use NNUE says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/move_gen.h"
#include "engine/network.h"
#include "nnue_trainer.h"
#include "strong/nnue.h"
#include "strong/table.h"
#include "strong_test_support.h"
#include "support.h"

namespace {

constexpr int TEST_HIDDEN = 64;

// Keeps the network in use and Use NNUE as a test found them, and puts them back after it.
class NnueTest : public testing::Test {
 protected:
  void SetUp() override {
    InitBoardForTests();
    saved = new NnueNetwork(nnueNetwork);
    savedLoaded = nnueLoaded;
    savedUse = useNnue;
    FloatNetwork net;
    InitFloatNetwork(net, TEST_HIDDEN, 7);
    bytes = QuantiseNetwork(net);
    char error[512] = "";
    ASSERT_TRUE(ReadNnueBytes(bytes.data(), bytes.size(), "test.nnue", error, sizeof error)) << error;
  }
  void TearDown() override {
    nnueNetwork = *saved;
    nnueLoaded = savedLoaded;
    useNnue = savedUse;
    delete saved;
  }
  NnueNetwork *saved = nullptr;
  bool savedLoaded = false;
  int32_t savedUse = 0;
  std::vector<uint8_t> bytes;
};

// True when both sides' values of the network's hidden size are equal.
bool SameAccumulators(const NnueAccumulator &a, const NnueAccumulator &b) {
  for (int view = 0; view < 2; view++)
    if (memcmp(a.values[view], b.values[view], nnueNetwork.hidden * sizeof(int16_t))) return false;
  return true;
}

// The move kinds the walks must meet.
enum WalkKind { WALK_QUIET, WALK_CAPTURE, WALK_SHORT, WALK_LONG, WALK_EN_PASSANT, WALK_PROMOTION, WALK_UNDER_PROMOTION,
                WALK_KING, NR_WALK_KINDS };

// Positions that hold between them castling both ways for both colours, en passant, promotions
// with and without capture to every piece, and captures of every kind by every kind.
const char *const walkFens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 0 3",
    "n1r1k3/1P4P1/8/8/8/8/1p4p1/N1R1K3 w - - 0 1",
    "n1r1k3/1P4P1/8/8/8/8/1p4p1/N1R1K3 b - - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
};

// The kind of a move for the walks' count.
WalkKind KindOfMove(const Move &m) {
  if (m.flags & FLAG_SHORT_CASTLING) return WALK_SHORT;
  if (m.flags & FLAG_LONG_CASTLING) return WALK_LONG;
  if (m.flags & FLAG_EN_PASSANT) return WALK_EN_PASSANT;
  if (m.flags & FLAG_PROMOTION) return (m.promotion & QUEEN) ? WALK_PROMOTION : WALK_UNDER_PROMOTION;
  if (board[m.from] & KING) return WALK_KING;
  if (m.flags & FLAG_CAPTURE) return WALK_CAPTURE;
  return WALK_QUIET;
}

}  // namespace

// From each position of the table a seeded random walk goes on for some plies; at every ply
// each legal move is made from the accumulators of the ply, by the vector and the plain path,
// and both must equal the accumulators built afresh after the move, as must the scores.
TEST_F(NnueTest, IncrementalUpdateEqualsRefreshForEveryMove) {
  static NnueAccumulator parent, child, plainChild, fresh, plainFresh;
  int seen[NR_WALK_KINDS] = {};
  uint64_t random = 12345;
  for (const char *fen : walkFens) {
    SetUpPosition(fen);
    RefreshAccumulator(parent);
    for (int ply = 0; ply < 12; ply++) {
      MoveList list;
      GenerateMoves(list);
      if (list.count == 0) {
        ReleaseMoveList(list);
        break;
      }
      for (int i = 0; i < list.count; i++) {
        const Move &m = list.moves[i];
        seen[KindOfMove(m)]++;
        UpdateAccumulator(parent, child, m);
        UpdateAccumulatorPlain(parent, plainChild, m);
        MakeMove(m);
        RefreshAccumulator(fresh);
        RefreshAccumulatorPlain(plainFresh);
        EXPECT_TRUE(SameAccumulators(child, fresh)) << fen << " ply " << ply << " " << MoveCoordinates(m);
        EXPECT_TRUE(SameAccumulators(plainChild, fresh)) << fen << " ply " << ply << " " << MoveCoordinates(m);
        EXPECT_TRUE(SameAccumulators(plainFresh, fresh)) << fen << " ply " << ply << " " << MoveCoordinates(m);
        EXPECT_EQ(NnueEvaluate(child), NnueEvaluatePlain(fresh)) << fen << " " << MoveCoordinates(m);
        UnmakeMove();
      }
      random = random * 6364136223846793005ull + 1442695040888963407ull;
      Move next = list.moves[(random >> 33) % list.count];
      ReleaseMoveList(list);
      UpdateAccumulator(parent, child, next);
      MakeMove(next);
      parent = child;
    }
  }
  const char *names[NR_WALK_KINDS] = {"quiet", "capture", "short castling", "long castling", "en passant",
                                      "queen promotion", "under-promotion", "king move"};
  for (int k = 0; k < NR_WALK_KINDS; k++) EXPECT_GT(seen[k], 0) << names[k];
}

// A position and its colour-mirrored twin have the same inputs for the side to move and the
// other side, so they score alike to the centipawn.
// Every Chess960 castling (king staying, rook staying, the two swapping, rook beside the king)
// moves the accumulator on to the one built afresh, and comes back from the table's packed code
// as the same move.
TEST_F(NnueTest, Chess960CastlingUpdatesTheAccumulatorAndPacks) {
  static const char *const fens[] = {"1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1",
                                     "2r2kr1/pppppppp/8/8/8/8/PPPPPPPP/2R2KR1 w GCgc - 0 1",
                                     "1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R b HDhd - 0 1",
                                     "r5kr/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1"};
  static NnueAccumulator parent, child, fresh;
  chess960 = true;
  int castlings = 0;
  for (const char *fen : fens) {
    SetUpPosition(fen);
    RefreshAccumulator(parent);
    MoveList list;
    GenerateMoves(list);
    for (int i = 0; i < list.count; i++) {
      const Move &m = list.moves[i];
      if (!(m.flags & CASTLING_FLAGS)) continue;
      castlings++;
      Move unpacked = UnpackMove(PackMove(m));
      EXPECT_TRUE(IsSameMove(unpacked, m)) << fen << " " << MoveCoordinates(m);
      UpdateAccumulator(parent, child, m);
      MakeMove(m);
      RefreshAccumulator(fresh);
      EXPECT_TRUE(SameAccumulators(child, fresh)) << fen << " " << MoveCoordinates(m);
      UnmakeMove();
    }
    ReleaseMoveList(list);
  }
  chess960 = false;
  EXPECT_EQ(castlings, 8);
}

TEST_F(NnueTest, MirroredPositionScoresTheSame) {
  static NnueAccumulator accumulator;
  int different = 0;
  int lastScore = 0;
  for (const char *fen : walkFens) {
    SetUpPosition(fen);
    RefreshAccumulator(accumulator);
    int score = NnueEvaluate(accumulator);
    SetUpPosition(MirrorFen(fen).c_str());
    RefreshAccumulator(accumulator);
    EXPECT_EQ(NnueEvaluate(accumulator), score) << fen;
    if (score != lastScore) different++;
    lastScore = score;
  }
  EXPECT_GE(different, 4) << "the network should tell the positions apart";
}

// A missing file, one cut short, one with extra bytes, a foreign one and one of another version
// or hidden size are each refused with a line that says why, and the network in use stays.
TEST_F(NnueTest, BadNetworkFileIsRefusedAndTheNetworkStays) {
  static NnueAccumulator accumulator;
  SetUpPosition("startpos");
  RefreshAccumulator(accumulator);
  int before = NnueEvaluate(accumulator);
  std::string dir = MakeTempDir();
  struct BadFile {
    const char *what;
    std::string bytes;  // empty: no file
    const char *reason;
  };
  std::string good(bytes.begin(), bytes.end());
  std::string otherVersion = good, otherHidden = good, foreign = good;
  otherVersion[4] = 2;
  otherHidden[12] = 48;
  foreign.replace(0, 4, "NNUE");
  const BadFile cases[] = {
      {"missing", "", "cannot open"},
      {"cut short", good.substr(0, good.size() - 1), "bytes where a network"},
      {"extra bytes", good + "x", "bytes where a network"},
      {"header only", good.substr(0, 16), "bytes where a network"},
      {"foreign", foreign, "is not a MorVala network"},
      {"empty", std::string(), "is not a MorVala network"},
      {"other version", otherVersion, "version 2"},
      {"hidden size not a multiple of 32", otherHidden, "hidden layer of 48"},
  };
  int index = 0;
  for (const BadFile &c : cases) {
    std::string path = dir + "/bad" + std::to_string(index++) + ".nnue";
    if (!c.bytes.empty() || !strcmp(c.what, "empty")) WriteFile(dir, path.substr(dir.size() + 1), c.bytes);
    char error[512] = "";
    EXPECT_FALSE(LoadEvalFile(path.c_str(), error, sizeof error)) << c.what;
    EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(std::string(error).find("test.nnue stays in use"), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(strchr(error, '\n'), nullptr) << c.what;
    EXPECT_STREQ(EvalFileInForce(), "test.nnue") << c.what;
    RefreshAccumulator(accumulator);
    EXPECT_EQ(NnueEvaluate(accumulator), before) << c.what;
  }
  // The good file itself is taken, under its path.
  WriteFile(dir, "good.nnue", good);
  char error[512] = "";
  std::string path = dir + "/good.nnue";
  EXPECT_TRUE(LoadEvalFile(path.c_str(), error, sizeof error)) << error;
  EXPECT_EQ(EvalFileInForce(), path);
}

// With Use NNUE on a search evaluates with the network, off with the hand-written evaluation:
// the node counts of one position differ, and each repeats.
TEST_F(NnueTest, SearchFollowsUseNnue) {
  uint64_t nodes[2][2];
  for (int use = 0; use < 2; use++)
    for (int run = 0; run < 2; run++) {
      useNnue = use;
      SetUpPosition("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5");
      ClearTestSearch();
      nodes[use][run] = SearchToDepth(6).nodes;
    }
  EXPECT_EQ(nodes[0][0], nodes[0][1]);
  EXPECT_EQ(nodes[1][0], nodes[1][1]);
  EXPECT_NE(nodes[0][0], nodes[1][0]);
}
