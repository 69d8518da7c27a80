// What the thinking lines say: the score in centipawns of the pawn value in force, mates in the
// protocol's form, and a last line that names the move the search hands out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/move_text.h"
#include "board/position_values.h"
#include "classic/report.h"
#include "classic/search.h"
#include "settings/settings.h"
#include "support.h"

namespace {

// One thinking line: depth, score and its first move.
struct ThinkingLine {
  int depth, score;
  std::string move;
};

// The thinking lines of an output, in order (continuation rows are no lines of their own).
std::vector<ThinkingLine> ThinkingLines(const std::string &out) {
  std::vector<ThinkingLine> lines;
  for (const std::string &line : SplitLines(out)) {
    ThinkingLine t;
    int centiseconds;
    unsigned long nodes;
    char move[16];
    if (sscanf(line.c_str(), "%d %d %d %lu %15s", &t.depth, &t.score, &centiseconds, &nodes, move) == 5) {
      t.move = move;
      lines.push_back(t);
    }
  }
  return lines;
}

// The move text of a move as the thinking lines show it, without its blanks.
std::string ShownMove(const Move &move) {
  char text[8];
  WriteMoveText(move, text);
  std::string shown = text;
  size_t first = shown.find_first_not_of(' ');
  return shown.substr(first, shown.find_last_not_of(' ') + 1 - first);
}

}  // namespace

TEST(ThinkingLines, ScoresBecomeCentipawnsAndMatesTheProtocolsForm) {
  struct Case {
    int score, pawn, shown;
  } cases[] = {
      {70, 140, 50},
      {-70, 140, -50},
      {139, 140, 99},
      {-1000, 200, -500},
      {35, 0, 35},  // no pawn value to divide by
      {MATE_SCORE - 1, 140, 100001},
      {MATE_SCORE - 3, 140, 100002},
      {MATE_SCORE - 4, 140, 100002},
      {2 - MATE_SCORE, 140, -100001},
      {4 - MATE_SCORE, 140, -100002},
      {MATE_BOUND, 140, 100050},
      {-MATE_BOUND, 140, -100050},
      {MATE_BOUND - 1, 140, (MATE_BOUND - 1) * 100 / 140},
  };
  for (const Case &c : cases) EXPECT_EQ(ProtocolScore(c.score, c.pawn), c.shown) << c.score << " " << c.pawn;
}

// With each pawn value the last line shows the search's score as centipawns of that value.
TEST(ThinkingLines, TheScoreFollowsThePawnValueInForce) {
  const char *const fen = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
  for (const char *pawn : {"140", "280", "100"}) {
    SCOPED_TRACE(pawn);
    ResetSettings();
    ApplyKey("pawn_value", pawn);
    SearchResult r = SearchPosition(fen, 3);
    ASSERT_EQ(pieceValue[PAWN | WHITE], atoi(pawn));
    std::vector<ThinkingLine> lines = ThinkingLines(r.output);
    ASSERT_FALSE(lines.empty()) << r.output;
    EXPECT_EQ(lines.back().score, r.score * 100 / atoi(pawn)) << r.output;
  }
  ResetSettings();
}

// A search cut short anywhere in an iteration hands out the move its last thinking line shows:
// a later root move that becomes best gets its line at once.
TEST(ThinkingLines, TheLastLineShowsTheMoveHandedOut) {
  const char *const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  const char *const middleGame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
  struct Case {
    const char *fen;
    uint32_t nodes;  // the node budget that cuts the search short
  } cases[] = {
      {"startpos", 20000},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", 10000},
      {kiwipete, 5000},
      {kiwipete, 68182},
      {middleGame, 40000},
      {middleGame, 3000},  // the best move of the last iteration changes in these three
      {middleGame, 4687},
      {middleGame, 5858},
  };
  int changed = 0;  // searches whose last iteration changed its best move
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " after " + std::to_string(c.nodes) + " nodes");
    InitEngineForTests(16);
    SetUpPosition(c.fen);
    nodeLimit = c.nodes;
    SearchResult r = SearchSetUpPosition(40);
    nodeLimit = NO_NODE_LIMIT;
    std::vector<ThinkingLine> lines = ThinkingLines(r.output);
    ASSERT_FALSE(lines.empty()) << r.output;
    EXPECT_EQ(lines.back().move, ShownMove(r.move)) << r.output;
    for (const ThinkingLine &t : lines)
      changed += t.depth == lines.back().depth && t.move != lines.back().move;
  }
  EXPECT_GT(changed, 0) << "no search changed its mind in its last iteration";
}

// A mate found shows its mate score on a line whose first move is the mating move played; a
// position that is lost shows the mated form.
TEST(ThinkingLines, AFoundMateShowsItsScoreAndTheMatingMove) {
  struct Case {
    const char *name;
    std::string setUp;
    int score;
  } cases[] = {
      {"mate in one", EditLines("Ke1 Qd1 Ra1", "Kg8 Pf7 Pg7 Ph7"), 100001},
      {"mated in one", "a2a3\n" + EditLines("Kf7 Ra1", "Kh8 Pa7"), -100001},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = RunSession("force\n" + c.setUp + "st 1\ngo\n");
    std::vector<std::string> moves = LinesStartingWith(out, "move ");
    ASSERT_EQ(moves.size(), 1u) << out;
    std::vector<ThinkingLine> lines = ThinkingLines(out.substr(0, out.find("\nmove ")));
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(lines.back().score, c.score) << out;
    std::string played = moves[0].substr(5);
    std::string shown = lines.back().move;  // "a1-a8" for "a1a8"
    EXPECT_EQ(shown.substr(0, 2) + shown.substr(3, 2), played.substr(0, 4)) << out;
  }
}
