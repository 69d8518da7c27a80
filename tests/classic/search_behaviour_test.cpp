// Parts of the search that decide what it finds: the check extension, the stand-pat score's use
// of table bounds, alpha after the quiescence refutation move, the root's aspiration window and
// repetitions of four to eight plies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/draw_rules.h"
#include "board/move_gen.h"
#include "board/position_values.h"
#include "classic/eval.h"
#include "classic/ordering.h"
#include "classic/path.h"
#include "classic/search.h"
#include "classic/transposition.h"
#include "classic/tree.h"
#include "support.h"

namespace {

// The coordinates of a line's moves, blank-separated.
std::string LineText(const PathMove *line) {
  std::string text;
  for (const PathMove *p = line; p; p = p->next) text += (text.empty() ? "" : " ") + MoveCoordinates(p->move);
  return text;
}

struct QuiesceResult {
  int16_t score;
  uint32_t nodes;
  std::string line;
};

// Quiesce over the full window from the position that is set up, starting from `ref` as the
// refutation line (none when null; the search takes it over).
QuiesceResult QuiesceFromHere(PathMove *ref) {
  startPly = gamePly;
  SetSearchPlyLimit();
  ResetSearchCounters();
  PathMove *line = ref;
  QuiesceResult r;
  r.score = Quiesce(-INFINITE_SCORE, INFINITE_SCORE, &line, -1, 0, 0, 0);
  r.nodes = nodeCount;
  r.line = LineText(line);
  ReleasePath(line);
  return r;
}

// The score of the thinking line of one depth in a search's output, or -32768 when there is none.
int ThinkingScore(const std::string &output, int depth) {
  std::string prefix = (depth < 10 ? " " : "") + std::to_string(depth) + " ";
  std::vector<std::string> lines = LinesStartingWith(output, prefix);
  if (lines.size() != 1) return -32768;
  return std::stoi(lines[0].substr(prefix.size()));
}

}  // namespace

TEST(SearchBehaviour, CheckExtensionFindsMatesByTwoQuietChecksOneDepthEarly) {
  // Each mate takes two quiet checking moves. A search to depth 2 sees the mating move only
  // because the checked king's node is searched one ply deeper: no capture ends the line. The
  // refutation and table moves are switched off, since they are searched before the extension.
  struct Case {
    const char *fen;
    const char *move;
  };
  static const Case cases[] = {
      {"8/7k/R7/8/8/8/8/1R1K4 w - - 0 1", "b1b7"},  // Rb7+ Kg8/Kh8, Ra8#
      {"1r1k4/8/8/8/8/r7/7K/8 b - - 0 1", "b8b2"},  // ...Rb2+ Kg1/Kh1, ...Ra1#
  };
  for (const Case &c : cases) {
    InitEngineForTests(16);
    SetUpPosition(c.fen);
    ref = 0;
    transpo = 0;
    SearchResult r = SearchSetUpPosition(2);
    EXPECT_EQ(r.score, MATE_SCORE - 3) << c.fen << "\n" << r.output;
    EXPECT_EQ(MoveCoordinates(r.move), c.move) << c.fen;
  }
}

TEST(SearchBehaviour, StandPatScoreTakesTableBoundsTowardsTheStoredScore) {
  // An upper bound below the static evaluation lowers it, a lower bound above raises it, an
  // exact score replaces it, and a bound on the far side or a missing entry leaves it alone.
  struct Case {
    uint8_t flag;
    int offset;    // stored score minus the static evaluation
    int expected;  // stand-pat score minus the static evaluation
  };
  static const Case cases[] = {
      {BOUND_UPPER, -60, -60}, {BOUND_UPPER, 60, 0},  {BOUND_LOWER, 60, 60},
      {BOUND_LOWER, -60, 0},   {BOUND_EXACT, 60, 60}, {BOUND_EXACT, -60, -60},
  };
  InitEngineForTests(16);
  SetUpPositionWithTables("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  startPly = gamePly;
  int16_t e = StaticEvaluation();
  Move none = {0, 0, 0, 0, 0};
  for (const Case &c : cases) {
    int16_t stored = (int16_t)(e + c.offset);
    // Handed in by the caller's probe, and found by the stand-pat score's own probe.
    EXPECT_EQ(StandPatScore(0, stored, c.flag, 1), e + c.expected) << "flag " << (int)c.flag << " offset " << c.offset;
    ClearTranspositionTable();
    StoreTable(0, c.flag, stored, none, 1, 0);
    EXPECT_EQ(StandPatScore(-2, 0, 0, 0), e + c.expected) << "stored flag " << (int)c.flag << " offset " << c.offset;
  }
  ClearTranspositionTable();
  EXPECT_EQ(StandPatScore(-1, (int16_t)(e - 60), BOUND_UPPER, 1), e) << "no entry";
  EXPECT_EQ(StandPatScore(-2, 0, 0, 0), e) << "nothing stored";
}

TEST(SearchBehaviour, QuiescenceRefutationMoveRaisesAlphaLikeTheHeapsFirstMove) {
  // When the refutation move is the move the heap would try first anyway, the search must go
  // exactly as without it: same score, same line, same nodes. A refutation move that left alpha
  // where it was would let the later captures search wider windows. Each run starts from a fresh
  // set-up: captures and their unmaking reorder the piece lists, and so the generated moves.
  static const char *fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
      "rnb1kbnr/pppp1ppp/8/4p1q1/3PP3/8/PPP2PPP/RNBQKBNR w KQkq - 1 3",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  };
  for (const char *fen : fens) {
    InitEngineForTests(16);
    SetUpPositionWithTables(fen);
    int16_t standPat = StaticEvaluation();
    QuiesceResult plain = QuiesceFromHere(nullptr);
    InitEngineForTests(16);
    SetUpPositionWithTables(fen);
    MoveList list;
    GenerateCaptures(list);
    ASSERT_GT(list.count, 1) << fen;
    static OrderedMove ranked[MAX_MOVES];
    RankMoves(list.moves, list.count, ranked, true);
    BuildMoveHeap(ranked, list.count, true);
    int remaining = list.count;
    Move first = PopBestMove(ranked, remaining, true);
    ReleaseMoveList(list);
    QuiesceResult withRef = QuiesceFromHere(NewPathMoveFor(first));
    EXPECT_GT(plain.score, standPat) << fen << ": a capture must gain here";
    EXPECT_EQ(withRef.score, plain.score) << fen;
    EXPECT_EQ(withRef.line, plain.line) << fen;
    EXPECT_EQ(withRef.nodes, plain.nodes) << fen;
  }
}

TEST(SearchBehaviour, ThinkingLinesShowExactScoresWhileTheScoreStaysWithinAPawn) {
  // Iteration d searches the first root move within a pawn of iteration d-1's score, and its
  // thinking line shows that move's score in centipawns. In these positions the first move stays best and the
  // score moves by less than a pawn, so each line shows the score that a search to depth d ends
  // with, not a bound from a failed window.
  static const char *fens[] = {
      "2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/2PBPN2/P2N1PPP/R2Q1RK1 w - - 0 12",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  const int depth = 4;
  for (const char *fen : fens) {
    std::string output = SearchPosition(fen, depth).output;
    int moved = 0;
    int previous = SearchPosition(fen, 1).score;
    for (int d = 2; d <= depth; d++) {
      int score = SearchPosition(fen, d).score;
      ASSERT_LT(std::abs(score - previous), 100) << fen << " depth " << d << ": the row needs a steadier position";
      moved += score != previous;
      EXPECT_EQ(ThinkingScore(output, d), score * 100 / pieceValue[PAWN | WHITE]) << fen << " depth " << d << "\n" << output;
      previous = score;
    }
    EXPECT_GT(moved, 0) << fen << ": the score must move for the window to matter";
  }
}

TEST(SearchBehaviour, RepetitionsOfFourSixAndEightPliesAreDraws) {
  // White is a rook up, so only a repetition scores 0. The drawn lines return both kings to where
  // they stood, some after two plies that start the cycle later; the others end on the squares
  // of an earlier position with the other side to move. The whole line is the search's tree.
  struct Case {
    const char *line;
    bool drawn;
  };
  static const Case cases[] = {
      {"e1e2 e8e7 e2e1 e7e8", true},
      {"e1e2 e8e7 e2d1 e7d8 d1e1 d8e8", true},
      {"e1e2 e8e7 e2d2 e7d7 d2d1 d7d8 d1e1 d8e8", true},
      {"a1a2 e8d8 e1e2 d8e8 e2e1 e8d8", true},
      {"a1a2 e8d8 e1e2 d8c8 e2d2 c8c7 d2d1 c7d8 d1e1", false},
      {"a1a2 e8d8 e1e2 d8c8 e2d2 c8c7 d2d1 c7d7 d1e1 d7d8", true},
      {"e1e2 e8e7 e2d1 e7e8 d1e1", false},
  };
  const char *fen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
  for (const Case &c : cases) {
    InitEngineForTests(16);
    SetUpLine(fen, c.line);
    EXPECT_EQ(IsDrawn(0), c.drawn) << c.line;
    SetSearchPlyLimit();
    startPly = searchRootPly = 0;
    ResetSearchCounters();
    PathMove *line = nullptr;
    int16_t v = AlphaBeta(2, -INFINITE_SCORE, INFINITE_SCORE, &line);
    ReleasePath(line);
    if (c.drawn) EXPECT_EQ(v, 0) << c.line;
    else EXPECT_GT(std::abs(v), 300) << c.line;
  }
}

TEST(SearchBehaviour, RootSearchTakesTheRepetitionThatSavesTheLosingSide) {
  // Black, a rook down, can bring back the position of the FEN with its last move: four, six or
  // eight plies after it stood there before. The first time it is only the second occurrence
  // and the game goes on; after the cycle once more it is the third, a draw.
  struct Case {
    const char *cycle;  // the cycle up to Black's last move
    const char *move;
  };
  static const Case cases[] = {
      {"e1e2 e8e7 e2e1", "e7e8"},
      {"e1e2 e8e7 e2d1 e7d8 d1e1", "d8e8"},
      {"e1e2 e8e7 e2d2 e7d7 d2d1 d7d8 d1e1", "d8e8"},
  };
  for (const Case &c : cases) {
    InitEngineForTests(16);
    SetUpLine("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", c.cycle);
    SearchResult once = SearchSetUpPosition(3);
    EXPECT_LT(once.score, -300) << c.cycle << "\n" << once.output;
    InitEngineForTests(16);
    std::string twice = std::string(c.cycle) + " " + c.move + " " + c.cycle;
    SetUpLine("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", twice.c_str());
    SearchResult r = SearchSetUpPosition(3);
    EXPECT_EQ(r.score, 0) << twice << "\n" << r.output;
    EXPECT_EQ(MoveCoordinates(r.move), c.move) << twice;
  }
}
