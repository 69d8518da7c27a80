// Commands that come while the engine thinks on its own move, sent line by line to the real
// engine as the interface sends them: those that end the search without a move, those that end
// it with one, and those that leave it running.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support.h"

namespace {

const int waitMs = 30000;  // milliseconds for each awaited line; the searches run 100 seconds

// The marker of a thinking line of the given depth, as the engine writes it at a line start.
std::string DepthMarker(int depth) {
  char text[16];
  snprintf(text, sizeof text, "\n%2d ", depth);
  return text;
}

// Starts an engine that plays Black with 100 seconds a move (or another limit) and thinks on its
// reply to e2e4, and reads until its depth-3 line shows that the search runs.
bool StartThinking(InteractiveEngine &engine, const std::string &setUp = "post\n",
                   const std::string &limit = "st 100\n") {
  return StartInteractiveEngine(engine) &&
         SendToEngine(engine, "xboard\nprotover 2\nnew\n" + limit + setUp + "e2e4\n") &&
         (setUp != "post\n" || ReadEngineUntil(engine, DepthMarker(3), 0, waitMs));
}

// Sends `text` to an engine that thinks, reads until `marker`, ends the engine with "quit" and
// returns its output from the send on ("" when the marker never came).
std::string SendDuringSearch(InteractiveEngine &engine, const std::string &text,
                             const std::string &marker) {
  size_t sent = engine.output.size();
  bool came = SendToEngine(engine, text) && ReadEngineUntil(engine, marker, sent, waitMs);
  SendToEngine(engine, "quit\n");
  FinishEngine(engine);
  return came ? engine.output.substr(sent) : "";
}

}  // namespace

// force, new, undo, remove, result and edit end the search at once without a move, and take
// effect before the ping after them is answered; the moves after them are played as in the
// position they leave. Both styles' searches ask the same stop test.
TEST(SearchCommands, StopWordsEndTheSearchWithoutAMove) {
  struct Case {
    const char *name;
    std::string during;  // sent while the engine thinks, ending in "ping 9"
    std::string after;   // sent after "pong 9", ending in "ping 10"
    const char *shown;   // a line the command prints before "pong 9", or ""
  } cases[] = {
      {"force", "force\nping 9\n", "d7d5\nping 10\n", ""},
      {"new", "new\nping 9\n", "force\ne2e4\nping 10\n", ""},
      {"undo", "undo\nping 9\n", "force\ne2e4\nping 10\n", "Undoing move 1. e2-e4 "},
      {"remove", "remove\nping 9\n", "force\ne2e4\nping 10\n", "Undoing move 1. e2-e4 "},
      {"result", "result 1-0 {White wins}\nping 9\n", "d7d5\nping 10\n", ""},
      {"edit", "edit\n#\nKe1\nPe2\nc\nKe8\n.\nforce\nping 9\n", "e8d8\nping 10\n", ""},
  };
  for (const char *style : {"", "option Style=strong\n"})
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + (*style ? " (strong style)" : " (classic style)"));
    InteractiveEngine engine;
    ASSERT_TRUE(StartThinking(engine, "post\n", std::string(style) + "st 100\n")) << engine.output;
    size_t sent = engine.output.size();
    ASSERT_TRUE(SendToEngine(engine, c.during));
    ASSERT_TRUE(ReadEngineUntil(engine, "pong 9\n", sent, waitMs)) << engine.output.substr(sent);
    size_t pong = engine.output.find("pong 9\n", sent);
    if (*c.shown) {
      size_t shown = engine.output.find(std::string("\n") + c.shown + "\n", sent);
      EXPECT_LT(shown, pong) << engine.output.substr(sent);
    }
    ASSERT_TRUE(SendToEngine(engine, c.after));
    ASSERT_TRUE(ReadEngineUntil(engine, "pong 10\n", pong, waitMs)) << engine.output.substr(sent);
    SendToEngine(engine, "quit\n");
    FinishEngine(engine);
    EXPECT_EQ(CountLinesStartingWith(engine.output, "move "), 0) << engine.output.substr(sent);
    EXPECT_EQ(LinesStartingWithAny(engine.output, {"Error", "Illegal"}), std::vector<std::string>{})
        << engine.output.substr(sent);
  }
}

// After edit the engine, still on move, thinks again in the new position and moves there.
TEST(SearchCommands, EditEndsTheSearchAndTheEngineThinksInTheNewPosition) {
  InteractiveEngine engine;
  ASSERT_TRUE(StartThinking(engine)) << engine.output;
  std::string out = SendDuringSearch(engine, "edit\n#\nKe1\nPe2\nc\nKe8\n.\nping 9\n?\n", "move ");
  std::vector<std::string> moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 1u) << out;
  EXPECT_EQ(moves[0].substr(0, 7), "move e8") << out;  // the lone king
  EXPECT_LT(out.find("pong 9\n"), out.find("\nmove ")) << out;
}

// exit ends the process during the search, without a move.
TEST(SearchCommands, ExitEndsTheProcessWithoutAMove) {
  InteractiveEngine engine;
  ASSERT_TRUE(StartThinking(engine)) << engine.output;
  ASSERT_TRUE(SendToEngine(engine, "exit\n"));
  int status = FinishEngine(engine, waitMs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Contains(engine.output, "\nmorvala terminating!\n")) << engine.output;
  EXPECT_EQ(CountLinesStartingWith(engine.output, "move "), 0) << engine.output;
}

// easy and hard end the search without a move; the engine, still on move, answers the ping
// and then thinks again from depth 1 and moves once.
TEST(SearchCommands, EasyAndHardStartTheSearchOver) {
  for (const char *word : {"easy", "hard"}) {
    SCOPED_TRACE(word);
    InteractiveEngine engine;
    ASSERT_TRUE(StartThinking(engine)) << engine.output;
    size_t sent = engine.output.size();
    ASSERT_TRUE(SendToEngine(engine, std::string(word) + "\nping 9\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "pong 9\n", sent, waitMs)) << engine.output.substr(sent);
    size_t pong = engine.output.find("pong 9\n", sent);
    EXPECT_EQ(engine.output.find("\nmove ", sent), std::string::npos) << engine.output.substr(sent);
    ASSERT_TRUE(ReadEngineUntil(engine, DepthMarker(1), pong, waitMs)) << engine.output.substr(sent);
    ASSERT_TRUE(SendToEngine(engine, "?\nping 10\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "pong 10\n", pong, waitMs)) << engine.output.substr(sent);
    SendToEngine(engine, "quit\n");
    FinishEngine(engine);
    EXPECT_EQ(CountLinesStartingWith(engine.output, "move "), 1) << engine.output.substr(sent);
  }
}

// "?" ends the search with its move; a ping during the search is answered after the move.
TEST(SearchCommands, MoveNowMovesAndThePingWaitsForTheMove) {
  InteractiveEngine engine;
  ASSERT_TRUE(StartThinking(engine)) << engine.output;
  std::string out = SendDuringSearch(engine, "ping 9\n?\n", "pong 9\n");
  EXPECT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
  EXPECT_LT(out.find("\nmove "), out.find("pong 9\n")) << out;
}

// time, otim and "." leave the search running: it ends at its depth limit with a move, and the
// ping after them waits for the move.
TEST(SearchCommands, ClockLinesLeaveTheSearchRunning) {
  InteractiveEngine engine;
  ASSERT_TRUE(StartThinking(engine, "post\n", "sd 7\n")) << engine.output;
  ASSERT_NE(SendDuringSearch(engine, "time 9000\notim 9000\n.\nping 9\n", "pong 9\n"), "");
  const std::string &out = engine.output;
  EXPECT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
  EXPECT_LT(out.find("\nmove "), out.find("pong 9\n")) << out;
  EXPECT_TRUE(Contains(out, DepthMarker(7))) << "the search was cut short\n" << out;
  EXPECT_EQ(LinesStartingWithAny(engine.output, {"Error", "Illegal"}), std::vector<std::string>{});
}

// post and nopost change the running search's thinking lines at once.
TEST(SearchCommands, PostAndNopostTakeEffectDuringTheSearch) {
  // The strong style passes the first depths in a blink: a later line shows that "post" counted.
  struct Style {
    const char *option;
    int shownDepth;
  } styles[] = {{"", 5}, {"option Style=strong\n", 14}};
  for (const Style &style : styles) {
  SCOPED_TRACE(*style.option ? "strong style" : "classic style");
  InteractiveEngine engine;
  ASSERT_TRUE(StartThinking(engine, "nopost\n", std::string(style.option) + "st 100\n")) << engine.output;
  ASSERT_TRUE(SendToEngine(engine, "post\n"));
  ASSERT_TRUE(ReadEngineUntil(engine, DepthMarker(style.shownDepth), 0, waitMs)) << engine.output;
  ASSERT_TRUE(SendToEngine(engine, "nopost\nping 9\n"));
  size_t silenced = engine.output.size();
  ASSERT_TRUE(SendToEngine(engine, "?\n"));
  ASSERT_TRUE(ReadEngineUntil(engine, "pong 9\n", silenced, waitMs)) << engine.output;
  SendToEngine(engine, "quit\n");
  FinishEngine(engine);
  EXPECT_EQ(CountLinesStartingWith(engine.output, "move "), 1) << engine.output;
  // At most the line that was on its way when nopost came.
  std::string tail = engine.output.substr(silenced);
  int lines = 0;
  for (int d = 1; d <= 80; d++) lines += Contains(tail, DepthMarker(d));
  EXPECT_LE(lines, 1) << tail;
  }
}
