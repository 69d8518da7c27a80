// The display commands: "d" (the board, its FEN and key) and "eval" (the strong style's
// evaluation term by term) under UCI and at the xboard loop's console, whose totals are the
// evaluation functions' own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "engine/display.h"
#include "strong/evaluate.h"
#include "strong/nnue.h"
#include "strong/strong_test_support.h"
#include "support.h"

namespace {

// The diagram lines "d" gives for the position after 1.e4 c5, rank 8 first.
const std::vector<std::string> sicilianDiagram = {
    " 8  r n b q k b n r", " 7  p p . p p p p p", " 6  . . . . . . . .", " 5  . . p . . . . .",
    " 4  . . . . P . . .", " 3  . . . . . . . .", " 2  P P P P . P P P", " 1  R N B Q K B N R",
    "    a b c d e f g h"};
const std::string sicilianFen = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2";

// The lines of `out` from the first one that is `first`, `count` of them (fewer at the end).
std::vector<std::string> LinesFrom(const std::string &out, const std::string &first, size_t count) {
  std::vector<std::string> lines = SplitLines(out), found;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i] != first) continue;
    for (size_t k = i; k < lines.size() && k < i + count; k++) found.push_back(lines[k]);
    break;
  }
  return found;
}

// The value of the one line that starts with `prefix`, after it; "" when there is none or more.
std::string ValueOf(const std::string &out, const std::string &prefix) {
  std::vector<std::string> lines = LinesStartingWith(out, prefix);
  return lines.size() == 1 ? lines[0].substr(prefix.size()) : "";
}

class EvalReportTest : public StrongEvaluationTest {};

}  // namespace

TEST(Display, UciDShowsTheBoardItsFenAndAKeyThatDependsOnlyOnThePosition) {
  std::string played = RunEngine("uci\nposition startpos moves e2e4 c7c5\nd\nquit\n");
  std::string set = RunEngine("uci\nposition fen " + sicilianFen + "\nd\nquit\n");
  std::string other = RunEngine("uci\nposition startpos moves e2e4 c7c6\nd\nquit\n");
  EXPECT_EQ(LinesFrom(played, sicilianDiagram[0], sicilianDiagram.size()), sicilianDiagram) << played;
  EXPECT_EQ(ValueOf(played, "Fen: "), sicilianFen) << played;
  std::string key = ValueOf(played, "Key: ");
  EXPECT_EQ(key.size(), 16u) << played;
  EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos) << key;
  // The same position set up from its FEN has the same key; another position has another.
  EXPECT_EQ(ValueOf(set, "Fen: "), sicilianFen) << set;
  EXPECT_EQ(ValueOf(set, "Key: "), key);
  EXPECT_NE(ValueOf(other, "Key: "), key);
  EXPECT_NE(ValueOf(other, "Key: "), "");
}

TEST(Display, UciEvalShowsTheTermsAndTheStaticEvaluationOfEachEvaluation) {
  // With the network in use the static evaluation is the network's, without it the hand-written one.
  std::string out = RunEngine("uci\nposition fen " + sicilianFen + "\neval\nsetoption name Use NNUE value false\n"
                              "eval\nposition startpos moves e2e4\neval\nquit\n");
  for (const char *term : {"Material and squares", "Pawns", "Pieces", "King safety", "Threats", "Tempo", "Total"})
    EXPECT_EQ(CountLinesStartingWith(out, std::string("  ") + term + " "), 3) << term << "\n" << out;
  std::vector<std::string> hand = LinesStartingWith(out, "Hand-written: ");
  std::vector<std::string> network = LinesStartingWith(out, "Network: ");
  std::vector<std::string> total = LinesStartingWith(out, "Static evaluation ");
  ASSERT_EQ(hand.size(), 3u) << out;
  ASSERT_EQ(network.size(), 3u) << out;
  ASSERT_EQ(total.size(), 3u) << out;
  // White to move: the two views agree; Black to move (after 1.e4): they are opposite.
  std::string whiteView = network[0].substr(9, network[0].find(" (White)") - 9);
  EXPECT_TRUE(Contains(network[0], whiteView + " (White), " + whiteView + " (side to move)")) << network[0];
  EXPECT_EQ(total[0], "Static evaluation (network): " + network[0].substr(9)) << out;
  EXPECT_TRUE(Contains(network[1], ", not in use (Use NNUE off)")) << network[1];
  EXPECT_EQ(total[1], "Static evaluation (hand-written): " + hand[1].substr(14)) << out;
  int white = std::stoi(hand[2].substr(14)), mover = std::stoi(hand[2].substr(hand[2].find("), ") + 3));
  EXPECT_EQ(white, -mover) << hand[2];
  EXPECT_NE(white, 0) << hand[2];
}

TEST(Display, ConsoleDAndEvalWorkOutsideXboardModeOnly) {
  std::string console = RunEngine("new\nforce\ne2e4\nc7c5\nd\neval\nquit\n");
  EXPECT_EQ(LinesFrom(console, sicilianDiagram[0], sicilianDiagram.size()), sicilianDiagram) << console;
  EXPECT_EQ(ValueOf(console, "Fen: "), sicilianFen) << console;
  EXPECT_EQ(CountLinesStartingWith(console, "Static evaluation (network): "), 1) << console;
  // Under xboard mode both words mean what they meant before: "d" reads as a move word and
  // "eval" is an unknown command.
  std::string xboard = RunEngine("xboard\nnew\nforce\ne2e4\nd\neval\nquit\n");
  EXPECT_FALSE(Contains(xboard, "Fen: ")) << xboard;
  EXPECT_FALSE(Contains(xboard, "Hand-written")) << xboard;
  EXPECT_EQ(CountLines(xboard, "Error (unknown command): eval"), 1) << xboard;
  // A position no game can reach is not evaluated.
  std::string twoKings = RunEngine("new\nedit\n#\nKe1\nKd1\nc\nKd8\n.\neval\nquit\n");
  EXPECT_EQ(CountLines(twoKings, "Error (illegal position): more than one king of a colour"), 1) << twoKings;
}

TEST_P(EvalReportTest, TheTotalsAreTheEvaluationFunctionsOwnAndTheSearchsStaticEvaluation) {
  static const char *const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r1b2rk1/pp3ppp/2n5/q2p2N1/3P4/2PB4/P4PPP/R2QR1K1 b - - 0 14",
      "4k3/p1p3pp/1p1p4/3P4/1P4P1/P3P2P/2P5/4K3 w - - 0 1",
      "8/1P3k2/8/3p4/8/2K5/6p1/8 b - - 0 1",
      "8/8/3k4/8/8/2N5/8/4K3 w - - 0 1",             // scaled to a draw
      "4k3/pp3p2/8/3b4/8/8/PP3P2/2B1K3 b - - 0 30",  // opposite bishops
  };
  PawnTable &pawnTable = *new PawnTable;
  ClearPawnTable(pawnTable);
  for (const char *fen : fens) {
    SCOPED_TRACE(fen);
    SetUpPosition(fen);
    EvalReport report;
    ASSERT_EQ(EvaluateForReport(report), nullptr);
    EvalTerms terms;
    EXPECT_EQ(report.handScore, StrongEvaluateWithTerms(terms));
    EXPECT_EQ(report.terms.phase, terms.phase);
    EXPECT_EQ(report.terms.scale, terms.scale);
    EXPECT_EQ(report.networkInUse, GetParam());
    NnueAccumulator &accumulator = *new NnueAccumulator;
    if (report.hasNetwork) {
      RefreshAccumulator(accumulator);
      EXPECT_EQ(report.networkScore, NnueEvaluate(accumulator));
    }
    // The search's static evaluation of a node: the network's from the node's accumulators, or
    // the hand-written one with the worker's pawn table.
    EXPECT_EQ(report.staticEval, StrongEvaluate(pawnTable, IsNnueInUse() ? &accumulator : nullptr));
    delete &accumulator;
  }
  delete &pawnTable;
}

INSTANTIATE_TEST_SUITE_P(BothEvaluations, EvalReportTest, testing::Bool(), EvaluationName);
