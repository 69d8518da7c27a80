// The strong search's behaviour: mates at the right distance (quiet mates after a sacrifice
// among them), draws by repetition and by the fifty-move rule inside the tree (no table entry
// cuts a node near that limit), no null move nor late quiet pruning with pawns alone, mate
// scores kept through the table across depths, and the reporter and stop test of its request;
// each test runs with the hand-written evaluation and with the network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "strong/search.h"
#include "strong_test_support.h"
#include "support.h"

namespace {

using StrongSearchTest = StrongEvaluationTest;

struct MateCase {
  const char *what;
  const char *fen;
  int depth;
  int reported;  // REPORTED_MATE + N for a mate in N, -REPORTED_MATE - N for mated in N
  const char *move;  // the mating move in coordinates, or "" when any move is as good
};

const MateCase mateCases[] = {
    {"back-rank mate in one", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4, REPORTED_MATE + 1, "a1a8"},
    {"rook mate in one beside the king", "k7/8/1K6/8/8/8/8/7R w - - 0 1", 4, REPORTED_MATE + 1, "h1h8"},
    {"a waiting king move, then mate: mate in two", "k7/8/2K5/8/8/8/8/7R w - - 0 1", 6, REPORTED_MATE + 2, ""},
    {"mated in one after the only king move", "k7/8/1K6/8/8/8/8/7R b - - 0 1", 5, -REPORTED_MATE - 1, ""},
};

// Mates whose first move neither checks nor captures, and whose mating move is a quiet check
// after a sacrifice: the side that mates is far behind in material one move before it, so a
// node that drops to the quiescence search there must still see the check. Each mate was
// checked by the classic style's full-width search (at depth 7) and by hand.
const MateCase quietMateCases[] = {
    {"1.Ra6 bxa6 2.b7#", "kbK5/pp6/1P6/8/8/8/8/R7 w - -", 10, REPORTED_MATE + 2, "a1a6"},
    {"1.Rh6 gxh6 2.g7#, the board turned left to right", "5Kbk/6pp/6P1/8/8/8/8/7R w - -", 10, REPORTED_MATE + 2,
     "h1h6"},
    {"1...Ra3 bxa3 2...b2#, the colours swapped", "r7/8/8/8/8/1p6/PP6/KBk5 b - -", 10, REPORTED_MATE + 2, "a8a3"},
    {"1.Ra6 with two pawns more for Black, blocked", "kbK5/pp5p/1P5p/7p/7P/8/8/R7 w - -", 10, REPORTED_MATE + 2,
     "a1a6"},
    {"a king move, a rook check and a quiet rook mate: mate in three", "1k6/8/8/1K6/8/8/8/7R w - -", 10,
     REPORTED_MATE + 3, ""},
};

// Searches each case from an empty table to its depth and checks the score and the move.
void ExpectMates(const MateCase *cases, int nrCases) {
  InitEngineForTests();
  for (int i = 0; i < nrCases; i++) {
    const MateCase &c = cases[i];
    SetUpPosition(c.fen);
    ClearTestSearch();
    StrongResult r = SearchToDepth(c.depth);
    EXPECT_EQ(ReportedScore(r.score), c.reported) << c.what;
    if (*c.move) {
      EXPECT_EQ(MoveCoordinates(r.best), c.move) << c.what;
    }
  }
}

}  // namespace

TEST_P(StrongSearchTest, FindsMatesAtTheirDistance) { ExpectMates(mateCases, sizeof mateCases / sizeof mateCases[0]); }

TEST_P(StrongSearchTest, FindsQuietMatesAfterASacrificeAtDepthTen) {
  ExpectMates(quietMateCases, sizeof quietMateCases / sizeof quietMateCases[0]);
}

TEST_P(StrongSearchTest, MateScoresStayRightAcrossDepthsThroughTheTable) {
  InitEngineForTests();
  SetUpPosition("k7/8/2K5/8/8/8/8/7R w - - 0 1");
  ClearTestSearch();
  for (int depth = 6; depth <= 12; depth++) {
    StrongResult r = SearchToDepth(depth);  // the table keeps what earlier depths stored
    EXPECT_EQ(ReportedScore(r.score), REPORTED_MATE + 2) << "depth " << depth;
  }
}

TEST_P(StrongSearchTest, ARepetitionInsideTheTreeIsADraw) {
  InitEngineForTests();
  // White, a queen and two rooks down, checks for ever: Qh5+ Kg8 Qe8+ Kh7 Qh5+.
  SetUpPosition("8/6pk/8/8/1r6/r7/q3Q1PP/7K w - - 0 1");
  ClearTestSearch();
  StrongResult r = SearchToDepth(8);
  EXPECT_EQ(r.score, 0);
  EXPECT_EQ(MoveCoordinates(r.best), "e2h5");
}

TEST_P(StrongSearchTest, APositionOfTheGameIsDrawnAtItsThirdOccurrence) {
  // White is a queen down; going back with the knight would repeat the position after its first
  // move. Once before the root that is only its second occurrence, twice before it the third.
  const char *fen = "4k3/8/8/8/8/8/q7/4K1N1 w - - 0 1";
  InitEngineForTests();
  SetUpLine(fen, "g1f3 a2a3 f3g1 a3a2");
  ClearTestSearch();
  EXPECT_LT(SearchToDepth(6).score, -300);
  SetUpLine(fen, "g1f3 a2a3 f3g1 a3a2 g1f3 a2a3 f3g1 a3a2");
  ClearTestSearch();
  StrongResult r = SearchToDepth(6);
  EXPECT_EQ(r.score, 0);
  EXPECT_EQ(MoveCoordinates(r.best), "g1f3");
  // Without the history the same position is lost.
  SetUpPosition(fen);
  ClearTestSearch();
  EXPECT_LT(SearchToDepth(6).score, -300);
}

TEST_P(StrongSearchTest, TheFiftyMoveRuleDrawsInsideTheTree) {
  struct Case {
    int quietPlies;
    bool drawn;
  };
  static const Case cases[] = {{99, true}, {0, false}, {60, false}};
  InitEngineForTests();
  for (const Case &c : cases) {
    SetUpPosition("7k/8/8/8/8/8/8/KQ6 w - - 0 1");
    MoveToPly(200, c.quietPlies);
    ClearTestSearch();
    StrongResult r = SearchToDepth(4);
    if (c.drawn) {
      EXPECT_EQ(r.score, 0) << c.quietPlies;
    } else {
      EXPECT_GT(r.score, 500) << c.quietPlies;
    }
  }
}

TEST_P(StrongSearchTest, NearTheFiftyMoveLimitTheTableCutsNothingOff) {
  // Black, at a clock of 96, draws with any king move: the hundredth ply comes four plies on,
  // and White has no mate in two. Entries that call every position after a king move a win
  // for White, as a search at a low count could have stored them, must not cut those nodes off
  // (Kxd4 would follow, lost against the queen).
  InitEngineForTests();
  SetUpPosition("8/7Q/8/4k3/3N4/8/8/K7 b - - 96 120");
  ClearTestSearch();
  MoveList list;
  GenerateMoves(list);
  for (int i = 0; i < list.count; i++) {
    if (list.moves[i].captured) continue;
    MakeMove(list.moves[i]);
    StoreStrongTable(TestTable(), PositionKey(), 30, 5000, 5000, TT_BOUND_LOWER, list.moves[i], 0);
    UnmakeMove();
  }
  ReleaseMoveList(list);
  StrongResult r = SearchToDepth(6);
  EXPECT_EQ(r.score, 0);
  EXPECT_NE(MoveCoordinates(r.best), "e5d4");
}

// Null moves and the pruning of late quiet moves, which then ends the quiet stage of the node
// at once, need pieces besides pawns (zugzwang).
TEST_P(StrongSearchTest, NullMoveAndLateQuietPruningAreNeverTriedWithPawnsAlone) {
  struct Case {
    const char *what;
    const char *fen;
    bool pieces;
  };
  static const Case cases[] = {
      {"pawn ending", "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1", false},
      {"pawn ending, White to move", "8/8/1p2k3/1P1p4/3P1K2/8/8/8 w - - 0 1", false},
      {"middle game", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", true},
      {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", true},
  };
  InitEngineForTests();
  for (const Case &c : cases) {
    SetUpPosition(c.fen);
    ClearTestSearch();
    SearchToDepth(9);
    EXPECT_EQ(TestWorker().nullMovesTried > 0, c.pieces) << c.what;
    EXPECT_EQ(TestWorker().quietCutoffs > 0, c.pieces) << c.what;
  }
}

namespace {

// The reporter and stop test of the tests: iterations seen, and a stop after so many polls.
struct Recorder {
  std::vector<int> depths;
  std::vector<int> pvLengths;
  int pollsLeft;
};

void RecordIteration(void *context, const StrongReport &report) {
  Recorder &r = *(Recorder *)context;
  r.depths.push_back(report.depth);
  r.pvLengths.push_back(report.pvLength);
}

bool StopAfterPolls(void *context) {
  Recorder &r = *(Recorder *)context;
  return --r.pollsLeft < 0;
}

}  // namespace

TEST_P(StrongSearchTest, ReportsEveryIterationAndStopsWhenAsked) {
  InitEngineForTests();
  SetUpPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  ClearTestSearch();
  Recorder recorder = {{}, {}, 1000000};
  StrongRequest request = {};
  request.limits.depth = 5;
  request.output = {RecordIteration, StopAfterPolls, &recorder, nullptr, nullptr};
  StrongResult r = StrongSearch(request, TestTable(), TestWorker());
  EXPECT_EQ(recorder.depths, (std::vector<int>{1, 2, 3, 4, 5}));
  for (int n : recorder.pvLengths) EXPECT_GE(n, 1);
  EXPECT_TRUE(IsLegalMove(r.best));
  // An infinite search ends when the stop test says so, with a legal move.
  recorder = {{}, {}, 20};
  request.limits = {};
  request.limits.infinite = true;
  r = StrongSearch(request, TestTable(), TestWorker());
  EXPECT_TRUE(IsLegalMove(r.best));
  EXPECT_LT(recorder.pollsLeft, 0);
}

// Captures made and taken back reorder the piece lists, and with them the generated moves, so
// the position is set up again for the second search.
TEST_P(StrongSearchTest, SameSearchTwiceFromAnEmptyTableGivesTheSameNodes) {
  const char *fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  InitEngineForTests();
  SetUpPosition(fen);
  ClearTestSearch();
  StrongResult first = SearchToDepth(7);
  SetUpPosition(fen);
  ClearTestSearch();
  StrongResult second = SearchToDepth(7);
  EXPECT_EQ(first.nodes, second.nodes);
  EXPECT_TRUE(IsSameMove(first.best, second.best));
}

INSTANTIATE_TEST_SUITE_P(BothEvaluations, StrongSearchTest, testing::Bool(), EvaluationName);
