// The search as the GUI sees it: thinking lines and the move, analysis that gives way to
// input, long games, and a repeatable bench signature.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "support.h"

namespace {

// Knight moves out and back for both sides: four plies that return to the start position.
std::string Shuffles(int rounds) {
  std::string s;
  for (int i = 0; i < rounds; i++) s += "g1f3\ng8f6\nf3g1\nf6g8\n";
  return s;
}

}  // namespace

TEST(SearchProtocol, DepthFourPrintsFourThinkingLinesAndAMove) {
  std::string out = RunEngine("xboard\nnew\nsd 4\ngo\nquit\n");
  // A line for every iteration, and one more whenever an iteration finds a new best move.
  for (int d = 1; d <= 4; d++)
    EXPECT_GE(CountLinesStartingWith(out, " " + std::to_string(d) + " "), 1) << out;
  EXPECT_EQ(CountLinesStartingWith(out, " 5 "), 0) << out;
  ASSERT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
  // The move is a White first move, in coordinates.
  size_t at = out.find("move ");
  std::string text = out.substr(at + 5, out.find('\n', at) - at - 5);
  ASSERT_EQ(text.size(), 4u) << text;
  EXPECT_TRUE(text[0] >= 'a' && text[0] <= 'h') << text;
  EXPECT_TRUE(text[1] == '1' || text[1] == '2') << text;
}

TEST(SearchProtocol, NopostSilencesThinkingButNotTheMove) {
  std::string out = RunEngine("xboard\nnew\nnopost\nsd 3\ngo\nquit\n");
  EXPECT_EQ(CountLinesStartingWith(out, " 1 "), 0) << out;
  EXPECT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
}

TEST(SearchProtocol, WhisperedThinkingInServerMode) {
  std::string out = RunEngine("xboard\nics chess.example\nnopost\nnew\nsd 2\ngo\nquit\n");
  EXPECT_GE(CountLinesStartingWith(out, "tellics whisper kibitz  1 tellics whisper kibitz "), 1) << out;
  EXPECT_GE(CountLinesStartingWith(out, "tellics whisper kibitz  2 tellics whisper kibitz "), 1) << out;
  EXPECT_EQ(CountLinesStartingWith(out, "tellics whisper kibitz  3 "), 0) << out;
  EXPECT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
  EXPECT_TRUE(Contains(out, "tellics say Thanks for playing me!\n"));
}

TEST(SearchProtocol, HashStatisticsFollowTheSearchWhenAsked) {
  std::string out = RunEngineWithSettings("xboard\nnew\nsd 3\ngo\nquit\n", "* show_hash_stats 1\n");
  EXPECT_TRUE(Contains(out, "[0 positions remaining in transposition table]\n")) << out;
  EXPECT_TRUE(Contains(out, " nodes (int:")) << out;
  EXPECT_TRUE(Contains(out, " filled (")) << out;
  EXPECT_TRUE(Contains(out, " collisions, ")) << out;
  EXPECT_TRUE(Contains(out, " moves in ")) << out;
}

TEST(SearchProtocol, ADepthOutsideItsRangeIsHeldWithinItAndTheEngineMoves) {
  // sd 0 searches one ply; sd 256 and sd 512 (which wrap to 0 in a byte) search to depth 80,
  // here until the clock of st or the quit that waits ends the search. In either style the
  // engine moves and goes on reading commands.
  struct Case {
    const char *limits;
    int deepest;  // the deepest thinking line, 0 when the clock decides
  } cases[] = {
      {"sd 0\n", 1}, {"sd -1\n", 1}, {"sd 256\nst 1\n", 0}, {"sd 512\nst 1\n", 0},
  };
  for (const char *style : {"", "option Style=strong\n"})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.limits) + (*style ? " (strong style)" : " (classic style)"));
      std::string out = RunEngine(std::string("xboard\nnew\n") + style + "post\n" + c.limits + "go\nping 9\nquit\n");
      EXPECT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
      EXPECT_LT(out.find("\nmove "), out.find("pong 9\n")) << out;
      EXPECT_EQ(LinesStartingWithAny(out, {"Error", "Illegal"}), std::vector<std::string>{}) << out;
      if (c.deepest) {
        EXPECT_GE(CountLinesStartingWith(out, " 1 "), 1) << out;
        EXPECT_EQ(CountLinesStartingWith(out, " 2 "), 0) << out;
      }
    }
}

TEST(SearchProtocol, GamesLongerThan455PliesGoOn) {
  // 464 plies of knight shuffles in force mode, then a search: the root ply is capped with a
  // warning and a legal move still comes out.
  std::string out = RunEngine("xboard\nnew\nforce\n" + Shuffles(116) + "sd 2\ngo\nquit\n");
  EXPECT_EQ(CountLinesStartingWith(out, "Error"), 0) << out.substr(0, 2000);
  EXPECT_TRUE(Contains(out, "Warning: startPly too big!\n"));
  EXPECT_EQ(CountLinesStartingWith(out, "move "), 1);
}

TEST(SearchProtocol, MovesBeyondTheGameRecordAreRefused) {
  // The game record holds more plies than the longest game the fifty-move rule allows (fewer
  // than 12000). A move past it is refused with a message, the engine asked to move there
  // says why it does not, and it stays responsive.
  static_assert(MAX_PLAYED_PLY >= 12000 && MAX_PLAYED_PLY % 4 == 0);
  std::string out = RunEngine("xboard\nnew\nforce\n" + Shuffles(MAX_PLAYED_PLY / 4 + 1) + "go\nping 4\nquit\n");
  std::string end = out.substr(out.size() > 1000 ? out.size() - 1000 : 0);
  EXPECT_EQ(LinesStartingWithAny(out, {"Illegal", "Error", "move ", "pong"}),
            (std::vector<std::string>{"Illegal move (game too long): g1f3", "Illegal move (game too long): g8f6",
                                      "Illegal move (game too long): f3g1", "Illegal move (game too long): f6g8",
                                      "Error (game too long): no move after ply " + std::to_string(MAX_PLAYED_PLY),
                                      "pong 4"}))
      << end;
}

TEST(SearchProtocol, AnalysisGivesWayToInputPromptly) {
  // Analysis would run to depth 80; a command arriving while it runs must end it at once and be
  // handled, and "exit" leaves analysis mode.
  InteractiveEngine engine;
  ASSERT_TRUE(StartInteractiveEngine(engine));
  const int wait = 20000;  // milliseconds for each reply
  ASSERT_TRUE(SendToEngine(engine, "xboard\nnew\nanalyze\n"));
  // Thinking lines of the running analysis.
  ASSERT_TRUE(ReadEngineUntil(engine, " 3 ", 0, wait)) << engine.output;
  ASSERT_TRUE(SendToEngine(engine, "ping 21\n"));
  EXPECT_TRUE(ReadEngineUntil(engine, "pong 21\n", 0, wait))
      << "the analysis did not give way to input";
  ASSERT_TRUE(SendToEngine(engine, "exit\nping 22\n"));
  EXPECT_TRUE(ReadEngineUntil(engine, "pong 22\n", 0, wait));
  ASSERT_TRUE(SendToEngine(engine, "quit\n"));
  int status = FinishEngine(engine);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SearchProtocol, LeavingAnalysisRestoresTheGamesSearchLimits) {
  // Analysis searches without a limit; after "exit" a search of the game keeps its own depth.
  std::string out = RunEngine("xboard\nnew\nsd 3\nanalyze\nexit\ngo\nquit\n");
  EXPECT_GE(CountLinesStartingWith(out, " 3 "), 1) << out;
  EXPECT_EQ(CountLinesStartingWith(out, " 4 "), 0) << out;
  EXPECT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
}

TEST(SearchProtocol, StatusRequestDuringAnalysisIsIgnored) {
  std::string out = RunEngine("xboard\nnew\ne2e4\nanalyze\n.\n.\nexit\nquit\n");
  EXPECT_EQ(CountLinesStartingWith(out, "Error"), 0) << out;
  EXPECT_TRUE(Contains(out, "\nmorvala terminating!\n"));
}

// The bench total pinned in tools/signature.txt on the line of `kind` ("bench" for the classic
// style, "strongbench" for the strong one) must come out of morvala-bench run with `style`.
static void ExpectPinnedBenchTotal(const std::string &kind, const std::vector<std::string> &style) {
  std::ifstream file(std::string(MORVALA_SOURCE_DIR) + "/tools/signature.txt");
  ASSERT_TRUE(file.good());
  std::string word, depth, nodes, line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    if (fields >> word && word == kind) fields >> depth >> nodes;
  }
  ASSERT_FALSE(nodes.empty());
  std::vector<std::string> args = style;
  args.push_back(depth);
  std::string out = RunProgram(MORVALA_BENCH_BINARY, args);
  EXPECT_TRUE(Contains(out, "\nNodes searched: " + nodes + "\n")) << "depth " << depth << "\n" << out;
}

// The search's behaviour is pinned by the bench total in tools/signature.txt: any change to the
// ordering, extensions, pruning, draw tests or table use moves it.
TEST(SearchProtocol, BenchTotalMatchesThePinnedSignature) { ExpectPinnedBenchTotal("bench", {}); }

// The strong style's bench total is pinned beside the classic one.
TEST(SearchProtocol, StrongBenchTotalMatchesThePinnedSignature) { ExpectPinnedBenchTotal("strongbench", {"--strong"}); }

TEST(SearchProtocol, BenchSignatureRepeats) {
  std::string a = RunProgram(MORVALA_BENCH_BINARY, {"3"});
  std::string b = RunProgram(MORVALA_BENCH_BINARY, {"3"});
  size_t at = a.find("Nodes searched: ");
  ASSERT_NE(at, std::string::npos) << a;
  std::string total = a.substr(at, a.find('\n', at) - at);
  EXPECT_TRUE(Contains(b, total + "\n")) << a << "\n---\n" << b;
  EXPECT_EQ(CountLinesStartingWith(a, "Nodes/second: "), 1);
}
