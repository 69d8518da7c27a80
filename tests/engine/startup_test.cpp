// The engine process from the outside: banner and notice, prompts, the ways it ends and its exit
// status, the table-size switches, the style switch, and interrupts that change nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine/game.h"
#include "support.h"

namespace {

// Everything the engine prints before it reads its first line.
std::string Banner() {
  return std::string("\nMorVala chess engine v") + engineVersion + "\n" +
         "------------------------------\n"
         "Released 20 December 2026\n"
         "Winboard protocol version 2, adapted 20 December 2026\n"
         "\n--------\n"
         "\nThis version of MorVala speaks xboard (Winboard) and UCI.\n"
         "\nIt must be loaded into an xboard or UCI compatible\n"
         "\nchess gui interface.\n\n"
         "Type 'quit' or 'exit' to terminate\n\n"
         "\n> ";
}

const char *const exitCounters = "Allocated move lists: 0\nAllocated path moves: 0\n";
const char *const terminating = "\nmorvala terminating!\n";

}  // namespace

TEST(Startup, EndOfInputBeforeAnyCommandPrintsBannerNoticeAndCounters) {
  EXPECT_EQ(RunEngine(""), Banner() + exitCounters);
}

TEST(Startup, PromptAfterEveryReplyUntilXboard) {
  // Empty lines get no prompt; after "xboard" no line gets one.
  std::string out = RunEngine("ping 1\n\nping 2\nxboard\nping 3\n\nquit\n");
  EXPECT_EQ(out, Banner() + "pong 1\n" + "\n> pong 2\n" + "\n> feature done=0\n" + "pong 3\n" + terminating);
}

// At a terminal the prompt is the last thing the engine prints before it waits for a line, so
// that every reply, a move or the answer to "xboard" among them, starts a line of its own.
TEST(Startup, ThePromptWaitsAfterTheReplyToALine) {
  InteractiveEngine engine;
  ASSERT_TRUE(StartInteractiveEngine(engine));
  ASSERT_TRUE(ReadEngineUntil(engine, "terminate\n\n\n> ")) << engine.output;
  struct Step {
    const char *line;
    const char *reply;  // the reply's start; the prompt follows the line it ends
  } steps[] = {{"ping 1\n", "pong 1\n"}, {"new\n", "No morvala.ini file found"}, {"sd 3\n", "depth set to 3"}, {"go\n", "\nmove "}, {"ping 2\n", "pong 2\n"}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.line);
    size_t from = engine.output.size();
    SendToEngine(engine, step.line);
    ASSERT_TRUE(ReadEngineUntil(engine, step.reply, from)) << engine.output.substr(from);
    size_t reply = engine.output.find(step.reply, from);
    ASSERT_TRUE(ReadEngineUntil(engine, "\n> ", reply)) << "the prompt after it: " << engine.output.substr(from);
    EXPECT_GT(engine.output.find("\n> ", from), reply) << "no prompt before the reply: " << engine.output.substr(from);
  }
  SendToEngine(engine, "quit\n");
  FinishEngine(engine);
}

TEST(Startup, EveryWayOfEndingExitsWithStatusZero) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    std::string tail;  // the output ends with this
    bool counters;     // the exit counters are printed
  } cases[] = {
      {"end of input", {}, "", exitCounters, true},
      {"end of input after moves", {}, "xboard\nnew\nforce\ne2e4\ne7e5\n", exitCounters, true},
      {"quit", {}, "xboard\nquit\nping 5\n", terminating, false},
      {"exit outside analysis", {}, "xboard\nexit\nping 5\n", terminating, false},
      {"quit in server mode",
       {},
       "xboard\nics chess.example\nquit\n",
       std::string(terminating) + "tellics say morvala terminating!\n",
       false},
      {"quit with ignored arguments", {"-x", "junk"}, "quit\n", terminating, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    InteractiveEngine engine;
    ASSERT_TRUE(StartInteractiveEngine(engine, c.args));
    SendToEngine(engine, c.input);  // the engine may end before it has read all of it
    int status = FinishEngine(engine);
    ASSERT_TRUE(WIFEXITED(status)) << engine.output;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string &out = engine.output;
    ASSERT_GE(out.size(), c.tail.size());
    EXPECT_EQ(out.substr(out.size() - c.tail.size()), c.tail) << out;
    EXPECT_EQ(Contains(out, "Allocated move lists"), c.counters) << out;
    EXPECT_FALSE(Contains(out, "pong 5")) << out;
  }
}

TEST(Startup, InterruptsWhileWaitingOrSearchingChangeNothing) {
  InteractiveEngine engine;
  ASSERT_TRUE(StartInteractiveEngine(engine));
  ASSERT_TRUE(ReadEngineUntil(engine, "terminate\n\n\n> ")) << engine.output;
  kill(engine.pid, SIGINT);
  SendToEngine(engine, "xboard\nping 1\n");
  ASSERT_TRUE(ReadEngineUntil(engine, "pong 1\n")) << engine.output;
  SendToEngine(engine, "new\nsd 5\ngo\n");
  kill(engine.pid, SIGINT);
  ASSERT_TRUE(ReadEngineUntil(engine, "\nmove ")) << engine.output;
  kill(engine.pid, SIGINT);
  SendToEngine(engine, "ping 2\nquit\n");
  int status = FinishEngine(engine);
  ASSERT_TRUE(WIFEXITED(status)) << engine.output;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Contains(engine.output, "pong 2\n" + std::string(terminating))) << engine.output;
}

TEST(Startup, HashSwitchesChooseTheTableSize) {
  // A switch skips the argument after it; anything that is not exactly a switch is ignored.
  struct Case {
    std::vector<std::string> args;
    int bits;
  } cases[] = {
      {{}, 19},
      {{"-hash-3"}, 16},
      {{"-hash-6"}, 17},
      {{"-hash-12"}, 18},
      {{"-hash-22"}, 20},
      {{"-hash-32"}, 19},
      {{"-hash-82"}, 22},
      {{"-hash-164"}, 23},
      {{"-hash-22", "-hash-3"}, 20},
      {{"-hash-3", "-hash-6", "-hash-12"}, 18},
      {{"junk", "-hash-82"}, 22},
      {{"-hash-3", "junk", "-hash-6"}, 17},
      {{"-hash-3x"}, 19},
      {{"hash-3"}, 19},
      {{"-HASH-3"}, 19},
  };
  for (const Case &c : cases) {
    std::string trace;
    for (const std::string &a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    std::string out = RunEngine("xboard\nnew\nquit\n", c.args);
    unsigned long entries = 1ul << c.bits;
    EXPECT_TRUE(Contains(out, "\nChoosing default nrTtBits " + std::to_string(c.bits) + "\n"))
        << out;
    EXPECT_TRUE(Contains(out, "\nInitializing transposition table (" + std::to_string(entries) +
                                  " entries * 20) --> " + std::to_string(entries * 20) +
                                  " bytes\n"))
        << out;
  }
}

TEST(Startup, StyleSwitchChoosesTheStyleOfBothProtocols) {
  struct Case {
    std::vector<std::string> args;
    const char *uciStyle;     // the Style option's default in the "uci" answer
    const char *xboardStyle;  // the Style feature line
  };
  const Case cases[] = {
      {{}, "strong", "feature option=\"Style -combo *classic /// strong\""},
      {{"--style", "strong"}, "strong", "feature option=\"Style -combo classic /// *strong\""},
      {{"--style=strong"}, "strong", "feature option=\"Style -combo classic /// *strong\""},
      {{"--style", "classic"}, "classic", "feature option=\"Style -combo *classic /// strong\""},
      {{"--style", "strong", "--style", "classic"}, "classic", "feature option=\"Style -combo *classic /// strong\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no switch)" : c.args.back());
    std::string uci = RunEngine("uci\nquit\n", c.args);
    EXPECT_EQ(CountLines(uci, std::string("option name Style type combo default ") + c.uciStyle +
                                  " var classic var strong"), 1) << uci;
    std::string xboard = RunEngine("xboard\nprotover 2\nquit\n", c.args);
    EXPECT_EQ(CountLines(xboard, c.xboardStyle), 1) << xboard;
  }
}

TEST(Startup, StyleSwitchHoldsOverTheSettingsFileAndTheDialogOverBoth) {
  // The Style feature shows the style in force: after the settings file was read, after "new"
  // read it again, and after the dialog chose another style.
  const std::string ini = "* strong_play 0\n";
  std::string bySwitch = RunEngineWithSettings("xboard\nprotover 2\nnew\nprotover 2\nquit\n", ini, {"--style", "strong"});
  EXPECT_EQ(CountLines(bySwitch, "feature option=\"Style -combo classic /// *strong\""), 2) << bySwitch;
  std::string byDialog = RunEngineWithSettings(
      "xboard\nprotover 2\noption Style=classic\nnew\nprotover 2\nquit\n", "* strong_play 1\n", {"--style", "strong"});
  EXPECT_EQ(CountLines(byDialog, "feature option=\"Style -combo *classic /// strong\""), 1) << byDialog;
  EXPECT_EQ(LinesStartingWith(byDialog, "feature option=\"Style ").back(), "feature option=\"Style -combo *classic /// strong\"")
      << byDialog;
}

TEST(Startup, AStyleSwitchWithoutAStyleEndsWithOneLineAndStatusOne) {
  for (const char *args : {"--style bogus", "--style", "--style=", "--style Strong"}) {
    SCOPED_TRACE(args);
    int status;
    std::string out = RunCommand("echo quit | '" + std::string(MORVALA_BINARY) + "' " + args + " 2>&1", &status);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(SplitLines(out).size(), 1u) << out;
    EXPECT_EQ(out.rfind("morvala: --style takes classic or strong, not '", 0), 0u) << out;
  }
}
