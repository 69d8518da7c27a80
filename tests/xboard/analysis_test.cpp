// Analysis mode as the interface drives it, line by line: what ends it, what starts it over,
// what lets it go on, the hint it gives, and the absence of results while it runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support.h"

namespace {

const int waitMs = 60000;  // milliseconds for each awaited line

// The marker of a thinking line of the given depth, as the engine writes it at a line start.
std::string DepthMarker(int depth) {
  char text[16];
  snprintf(text, sizeof text, "\n%2d ", depth);
  return text;
}

// The deepest thinking line in `out`.
int DeepestLine(const std::string &out) {
  int deepest = 0;
  for (int d = 1; d <= 80; d++)
    if (out.find(DepthMarker(d)) != std::string::npos) deepest = d;
  return deepest;
}

// The first move of the thinking line that starts at `at` (a line end before it), or "".
std::string FirstMoveOfLine(const std::string &out, size_t at) {
  int depth, score, centiseconds;
  unsigned long nodes;
  char move[16];
  if (sscanf(out.c_str() + at + 1, "%d %d %d %lu %15s", &depth, &score, &centiseconds, &nodes,
             move) != 5)
    return "";
  return move;
}

// Sends `text` and reads until `marker` stands in the output at or after `from`.
bool Exchange(InteractiveEngine &engine, const std::string &text, const std::string &marker,
              size_t from = 0) {
  return SendToEngine(engine, text) && ReadEngineUntil(engine, marker, from, waitMs);
}

// Starts an engine and sends it `text`, then reads until `marker` comes.
bool Begin(InteractiveEngine &engine, const std::string &text, const std::string &marker) {
  return StartInteractiveEngine(engine) && Exchange(engine, text, marker);
}

// Sends the last lines and collects the rest of the output as the engine ends.
void End(InteractiveEngine &engine, const std::string &text) {
  SendToEngine(engine, text);
  FinishEngine(engine);
}

}  // namespace

// A line that changes nothing stops the running search only for as long as it takes to answer
// it: the analysis goes on from the depth it had reached, and only a move starts it over from
// depth 1.
TEST(Analysis, QuietLinesLetItGoOnAndAMoveStartsItOver) {
  InteractiveEngine engine;
  ASSERT_TRUE(Begin(engine, "xboard\nnew\nanalyze\n", DepthMarker(2))) << engine.output;
  size_t quiet = engine.output.size();
  ASSERT_TRUE(Exchange(engine, ".\nping 1\npost\n.\nping 2\n", "pong 2\n", quiet)) << engine.output;
  int reached = DeepestLine(engine.output);
  ASSERT_TRUE(ReadEngineUntil(engine, DepthMarker(reached + 1), quiet, waitMs))
      << "the analysis did not go on\n"
      << engine.output.substr(quiet);
  EXPECT_EQ(engine.output.find(DepthMarker(1), quiet), std::string::npos)
      << "the analysis started over\n"
      << engine.output.substr(quiet);
  size_t moved = engine.output.size();
  EXPECT_TRUE(Exchange(engine, "e2e4\n", DepthMarker(1), moved)) << engine.output.substr(moved);
  End(engine, "exit\nquit\n");
  EXPECT_EQ(CountLinesStartingWith(engine.output, "move "), 0) << engine.output;
}

// Mate and stalemate are announced once per position, without a result line, while the
// engine analyses; lines that change nothing do not announce them again.
TEST(Analysis, NoResultLinesWhileAnalysing) {
  InteractiveEngine engine;
  ASSERT_TRUE(Begin(engine,
                    "xboard\nnew\nforce\n" + EditLines("Ka1", "Ka3 Qb3") + "analyze\nping 1\n",
                    "pong 1\n"))
      << engine.output;
  ASSERT_TRUE(Exchange(engine, "ping 2\n", "pong 2\n")) << engine.output;
  EXPECT_EQ(CountLines(engine.output, "[Morvala] Stalemate"), 1) << engine.output;
  ASSERT_TRUE(Exchange(engine, EditLines("Kh1", "Kf3 Qg2"), "[Morvala] Mate\n")) << engine.output;
  ASSERT_TRUE(Exchange(engine, "ping 3\n", "pong 3\n")) << engine.output;
  End(engine, "exit\nquit\n");
  EXPECT_EQ(CountLines(engine.output, "[Morvala] Mate"), 1) << engine.output;
  EXPECT_EQ(LinesStartingWithAny(engine.output, {"1-0", "0-1", "1/2-1/2", "game is", "computer"}),
            std::vector<std::string>{})
      << engine.output;
}

// "go" ends the analysis: the engine searches with the game's own depth limit, plays its move
// and analyses no more.
TEST(Analysis, GoEndsItAndTheEngineMoves) {
  InteractiveEngine engine;
  ASSERT_TRUE(Begin(engine, "xboard\nnew\nsd 2\nforce\nanalyze\n", DepthMarker(3)))
      << engine.output;
  size_t go = engine.output.size();
  ASSERT_TRUE(Exchange(engine, "go\n", "\nmove ", go)) << engine.output.substr(go);
  ASSERT_TRUE(Exchange(engine, "ping 1\n", "pong 1\n", go)) << engine.output.substr(go);
  ASSERT_TRUE(Exchange(engine, "ping 2\n", "pong 2\n", go)) << engine.output.substr(go);
  std::string after = engine.output.substr(go);
  size_t move = after.find("\nmove ");
  size_t search = after.rfind(DepthMarker(1), move);
  ASSERT_NE(search, std::string::npos) << after;
  EXPECT_EQ(after.find(DepthMarker(3), search), std::string::npos) << after;
  EXPECT_EQ(after.find(DepthMarker(1), move), std::string::npos) << "analysis after the move\n"
                                                                 << after;
  End(engine, "quit\n");
  EXPECT_EQ(CountLinesStartingWith(engine.output, "move "), 1) << engine.output;
}

// "new" keeps the analysis going, now of the start position, with the engine playing neither
// side: a move entered is analysed and not answered, also once the analysis has ended.
TEST(Analysis, NewAnalysesTheStartPosition) {
  InteractiveEngine engine;
  ASSERT_TRUE(Begin(engine, "xboard\nnew\nforce\n" + EditLines("Kh1", "Ka8 Qg2") + "analyze\n",
                    DepthMarker(1)))
      << engine.output;
  ASSERT_TRUE(ReadEngineUntil(engine, "\n", engine.output.find(DepthMarker(1)) + 1, waitMs));
  EXPECT_EQ(FirstMoveOfLine(engine.output, engine.output.find(DepthMarker(1))), "h1-g2");
  // The new game's table comes first; the lines of the analysis that "new" stopped may come
  // before it.
  size_t sent = engine.output.size();
  ASSERT_TRUE(Exchange(engine, "new\n", " bytes\n", sent)) << engine.output.substr(sent);
  size_t fresh = engine.output.find(" bytes\n", sent);
  ASSERT_TRUE(ReadEngineUntil(engine, DepthMarker(1), fresh, waitMs));
  ASSERT_TRUE(ReadEngineUntil(engine, "\n", engine.output.find(DepthMarker(1), fresh) + 1, waitMs));
  std::string start = engine.output.substr(fresh);
  EXPECT_FALSE(Contains(start, "h1-g2")) << start;
  std::string move = FirstMoveOfLine(start, start.find(DepthMarker(1)));
  ASSERT_EQ(move.size(), 5u) << start;
  EXPECT_TRUE(move[1] == '1' || move[1] == '2') << move;  // a White move of the start position
  ASSERT_TRUE(Exchange(engine, "e2e4\nping 1\n", "pong 1\n", fresh)) << engine.output.substr(fresh);
  ASSERT_TRUE(Exchange(engine, "exit\nping 2\n", "pong 2\n", fresh)) << engine.output.substr(fresh);
  End(engine, "quit\n");
  EXPECT_EQ(CountLinesStartingWith(engine.output, "move "), 0) << engine.output;
  EXPECT_TRUE(LinesStartingWithAny(engine.output, {"Error", "Illegal"}).empty()) << engine.output;
}

// In analysis the hint is the move the analysis finds best in the position on the board.
TEST(Analysis, HintNamesTheBestMoveFound) {
  InteractiveEngine engine;
  ASSERT_TRUE(Begin(engine, "xboard\nnew\nforce\n" + EditLines("Kh1", "Ka8 Qg2") + "analyze\n",
                    DepthMarker(1)))
      << engine.output;
  ASSERT_TRUE(Exchange(engine, "hint\n", "Hint: ")) << engine.output;
  End(engine, "exit\nquit\n");
  EXPECT_EQ(LinesStartingWith(engine.output, "Hint"), std::vector<std::string>{"Hint: h1g2"});
}
