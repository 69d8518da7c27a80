// tools/protocol_fuzz.py: its own move generator, which decides whether the engine's moves are
// legal, agrees with the engine's perft; a few seeded runs against the built engine pass with
// the summary line; and an engine that never answers or dies at once is a failure with a
// transcript of its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"

namespace {

// Runs the fuzzer with `arguments` (shell words); returns its standard output and sets `status`
// to its exit status.
std::string RunFuzzer(const std::string &arguments, int *status) {
  return RunCommand("python3 " + std::string(MORVALA_SOURCE_DIR) + "/tools/protocol_fuzz.py " + arguments + " 2>&1",
                    status);
}

// A FEN as one shell word.
std::string Quoted(const std::string &fen) { return "'" + fen + "'"; }

// The sorted root moves of the engine's divide ("e2e4: 20" lines) at depth 1.
std::vector<std::string> EngineRootMoves(const std::string &fen) {
  std::vector<std::string> moves;
  for (const std::string &line : SplitLines(RunProgram(MORVALA_PERFT_BINARY, {fen, "1", "--divide"}))) {
    size_t colon = line.find(':');
    if (colon != std::string::npos && colon >= 4 && colon <= 5) moves.push_back(line.substr(0, colon));
  }
  std::sort(moves.begin(), moves.end());
  return moves;
}

}  // namespace

TEST(ProtocolFuzz, OwnMoveGeneratorAgreesWithThePerftCounts) {
  // The counts every move generator must reach, then the engine's own counts of the test
  // positions and of the fuzzer's positions with castling through an attacked square, an
  // en-passant capture that would uncover a check, promotions and 218 moves.
  struct Case {
    std::string fen;
    int depth;
    long long nodes;  // -1: what morvala-perft counts
  } cases[] = {
      {"startpos", 3, 8902},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
      {"8/8/8/8/8/8/6k1/4K2R w K - 0 1", 3, -1},
      {"8/8/8/KPp4r/8/8/8/7k w - c6 0 2", 3, -1},
      {"8/P7/8/8/8/8/6kp/K7 b - - 0 1", 3, -1},
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 1, 218},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 3, -1},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const TreeCase &c : treeCases) all.push_back({c.fen, 2, -1});
  for (const Case &c : all) {
    int status = -1;
    std::string own = RunFuzzer("--perft " + Quoted(c.fen) + " " + std::to_string(c.depth), &status);
    EXPECT_EQ(status, 0) << c.fen << "\n" << own;
    std::string engine = RunProgram(MORVALA_PERFT_BINARY, {c.fen, std::to_string(c.depth)});
    std::vector<std::string> counted = LinesStartingWith(engine, "nodes ");
    ASSERT_EQ(counted.size(), 1u) << c.fen << "\n" << engine;
    EXPECT_EQ(own, counted[0] + "\n") << c.fen;
    if (c.nodes >= 0) {
      EXPECT_EQ(own, "nodes " + std::to_string(c.nodes) + "\n") << c.fen;
    }
    if (c.fen == "startpos") continue;
    std::vector<std::string> legal = SplitLines(RunFuzzer("--legal " + Quoted(c.fen), &status));
    EXPECT_EQ(legal, EngineRootMoves(c.fen)) << c.fen;
  }
}

TEST(ProtocolFuzz, SeededRunsAgainstTheEnginePassWithTheSummaryLine) {
  int status = -1;
  std::string out = RunFuzzer("--engine " + std::string(MORVALA_BINARY) + " --seed 10 --runs 8 --jobs 4 --out " +
                                  MakeTempDir(),
                              &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> lines = SplitLines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "fuzz: 8 runs, 0 failures") << out;
}

TEST(ProtocolFuzz, AnEngineThatNeverAnswersOrDiesIsAFailureWithItsInput) {
  // cat echoes every line and answers none; false ends at once with status 1.
  struct Case {
    const char *engine;
    const char *protocol;
    const char *kind;
    const char *firstLine;
  } cases[] = {
      {"/bin/cat", "uci", "hang: no uciok", "uci"},
      {"/bin/cat", "xboard", "hang: no features", "xboard"},
      {"/bin/false", "uci", "crash", "uci"},
  };
  for (const Case &c : cases) {
    std::string dir = MakeTempDir();
    int status = -1;
    std::string out = RunFuzzer(std::string("--engine ") + c.engine + " --protocol " + c.protocol +
                                    " --runs 1 --timeout 0.2 --out " + dir,
                                &status);
    EXPECT_EQ(status, 1) << c.engine << "\n" << out;
    std::vector<std::string> failures = LinesStartingWith(out, "FAILURE run 0 (");
    ASSERT_EQ(failures.size(), 1u) << c.engine << "\n" << out;
    EXPECT_TRUE(Contains(failures[0], std::string("): ") + c.kind + ": ")) << failures[0];
    EXPECT_TRUE(Contains(out, "\n  input: " + dir + "/seed1-run0/input.txt\n")) << out;
    int catStatus = -1;
    std::string input = RunCommand("cat " + dir + "/seed1-run0/input.txt", &catStatus);
    EXPECT_EQ(SplitLines(input).front(), c.firstLine) << input;
    EXPECT_EQ(SplitLines(out).back(), "fuzz: 1 run, 1 failure") << out;
  }
}
