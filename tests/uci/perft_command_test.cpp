// "go perft N" under UCI: a line per legal move with its leaf count, then the total, from the
// position the GUI set up, which stays as it was; depths it cannot take are refused in words; a
// long count hears "isready", "stop" and "quit" as a search does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

std::string Uci(const std::string &lines) { return RunEngine("uci\n" + lines + "quit\n"); }

}  // namespace

TEST(UciPerft, DividesAndCountsTheMoveTree) {
  struct Case {
    const char *position;
    int depth;
    int moves;             // lines of the divide
    unsigned long long total;
  } cases[] = {
      {"startpos", 1, 20, 20},
      {"startpos", 3, 20, 8902},
      {"startpos moves e2e4 e7e5", 2, 29, 835},
      {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 48, 2039},
      {"fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 14, 43238},
      {"fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", 1, 9, 9},  // four promotions among them
  };
  static const std::regex moveLine("[a-h][1-8][a-h][1-8][nbrq]?: ([0-9]+)");
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.position) + " to depth " + std::to_string(c.depth));
    std::string out = Uci("position " + std::string(c.position) + "\ngo perft " + std::to_string(c.depth) + "\n");
    int lines = 0;
    unsigned long long sum = 0;
    for (const std::string &line : SplitLines(out)) {
      std::smatch m;
      if (!std::regex_match(line, m, moveLine)) continue;
      lines++;
      sum += std::stoull(m[1]);
    }
    EXPECT_EQ(lines, c.moves) << out;
    EXPECT_EQ(sum, c.total) << out;
    EXPECT_TRUE(Contains(out, "\n\nNodes searched: " + std::to_string(c.total) + "\n")) << out;
    EXPECT_FALSE(Contains(out, "bestmove")) << out;
  }
}

TEST(UciPerft, LeavesThePositionAndRefusesBadDepths) {
  // After the count the position is the one set up: the search finds the only mate in one.
  std::string out = Uci("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo perft 2\ngo depth 4\n");
  EXPECT_TRUE(Contains(out, "\nbestmove a1a8")) << out;
  for (const char *bad : {"go perft", "go perft 0", "go perft 21", "go perft two", "go perft 2 3"}) {
    std::string refused = Uci(std::string("position startpos\n") + bad + "\n");
    EXPECT_TRUE(Contains(refused, "info string go perft needs one depth from 1 to 20\n")) << bad << ": " << refused;
    EXPECT_FALSE(Contains(refused, "Nodes searched")) << bad;
    EXPECT_FALSE(Contains(refused, "bestmove")) << bad;
  }
}

// A count of minutes (the start position to depth 7) answers "isready" while it runs; "stop"
// ends it without a total and the engine takes the next command, "quit" ends the process.
TEST(UciPerft, StopOrQuitEndsALongCount) {
  const int waitMs = 30000;  // the whole count takes far longer, even without the sanitizers
  for (const char *end : {"stop", "quit"}) {
    SCOPED_TRACE(end);
    InteractiveEngine engine;
    ASSERT_TRUE(StartInteractiveEngine(engine));
    ASSERT_TRUE(SendToEngine(engine, "uci\nposition startpos\ngo perft 7\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "uciok\n", 0, waitMs)) << engine.output;
    size_t counting = engine.output.size();
    ASSERT_TRUE(SendToEngine(engine, "isready\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "readyok\n", counting, waitMs)) << engine.output;
    size_t ready = engine.output.find("readyok\n", counting) + 1;
    ASSERT_TRUE(SendToEngine(engine, std::string(end) + "\n"));
    if (!strcmp(end, "stop")) {
      ASSERT_TRUE(ReadEngineUntil(engine, "info string go perft stopped\n", ready, waitMs)) << engine.output;
      ASSERT_TRUE(SendToEngine(engine, "isready\n"));
      EXPECT_TRUE(ReadEngineUntil(engine, "readyok\n", ready, waitMs)) << engine.output;
      SendToEngine(engine, "quit\n");
    }
    int status = FinishEngine(engine, waitMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << engine.output;
    EXPECT_FALSE(Contains(engine.output, "Nodes searched")) << engine.output;
    EXPECT_FALSE(Contains(engine.output, "bestmove")) << engine.output;
  }
}
