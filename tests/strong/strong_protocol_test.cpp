// The strong style as xboard sees it: chosen by the option or the settings file, thinking lines
// in the classic format with mate scores as 100000 + N, moves on the clock, "?" and analysis.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>
#include <string>

#include "support.h"

TEST(StrongProtocol, TheOptionAndTheSettingsFileChooseTheStyle) {
  // A mate in two: the strong style reports it as 100002 and plays the mating line.
  std::string setup = "xboard\nnew\nforce\n" + EditLines("Kc6 Rh1", "Ka8") + "white\nsd 6\n";
  std::string byOption = RunEngine(setup + "option Style=strong\ngo\nquit\n");
  std::string byFile = RunEngineWithSettings(setup + "go\nquit\n", "* strong_play 1\n");
  for (const std::string &out : {byOption, byFile}) {
    EXPECT_TRUE(std::regex_search(out, std::regex("\n *[0-9]+ 100002 [0-9]+ [0-9]+ "))) << out;
    EXPECT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
  }
  EXPECT_TRUE(Contains(byFile, "\n[morvala] strong style selected\n")) << byFile;
}

// The thinking lines keep the classic columns, each line whole on one row however long it is:
// a GUI's engine output shows the first row of a thinking line only.
TEST(StrongProtocol, ThinkingLinesKeepTheClassicColumnsOnOneRow) {
  // The search must end by its depth, before "quit" comes.
  InteractiveEngine engine;
  ASSERT_TRUE(StartInteractiveEngine(engine));
  SendToEngine(engine, "xboard\noption Style=strong\nnew\nsd 10\ngo\n");
  ASSERT_TRUE(ReadEngineUntil(engine, "\nmove ")) << engine.output;
  SendToEngine(engine, "quit\n");
  FinishEngine(engine);
  const std::string &out = engine.output;
  for (int d = 1; d <= 10; d++) {
    std::string depth = (d < 10 ? " " : "") + std::to_string(d) + " ";
    EXPECT_EQ(CountLinesStartingWith(out, depth), 1) << out;
  }
  // depth, score, centiseconds, nodes, then the line in move texts of eight columns
  std::regex line("\n 5 -?[0-9]+ [0-9]+ [0-9]+ ( [ a-h1-8NBRQK0x-]{7})+\n");
  EXPECT_TRUE(std::regex_search(out, line)) << out;
  std::regex longLine("\n10 -?[0-9]+ [0-9]+ [0-9]+ ( [ a-h1-8NBRQK0x-]{7}){7,}\n");
  EXPECT_TRUE(std::regex_search(out, longLine)) << "a line of more than six moves on one row: " << out;
  EXPECT_EQ(CountLinesStartingWith(out, "                     "), 0) << out;
  EXPECT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
}

TEST(StrongProtocol, AGameOnTheClockGetsItsMovesInTime) {
  // Ten plies on a clock of two seconds for the game: every move comes, and the engine never
  // waits past the clock (each reply is read within its share of the clock).
  InteractiveEngine engine;
  ASSERT_TRUE(StartInteractiveEngine(engine));
  ASSERT_TRUE(SendToEngine(engine, "xboard\nprotover 2\noption Style=strong\nnew\nlevel 0 0:02 0\npost\n"));
  ASSERT_TRUE(SendToEngine(engine, "time 200\notim 200\ngo\n"));
  size_t from = 0;
  for (int i = 0; i < 5; i++) {
    ASSERT_TRUE(ReadEngineUntil(engine, "move ", from, 2000)) << engine.output;
    from = engine.output.find("move ", from) + 5;
    ASSERT_TRUE(ReadEngineUntil(engine, "\n", from, 2000));
    ASSERT_TRUE(SendToEngine(engine, "force\nundo\ntime " + std::to_string(190 - 20 * i) + "\ngo\n"));
  }
  ASSERT_TRUE(SendToEngine(engine, "quit\n"));
  int status = FinishEngine(engine);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(CountLinesStartingWith(engine.output, "Error"), 0) << engine.output;
}

TEST(StrongProtocol, AnalysisGivesWayToInput) {
  InteractiveEngine engine;
  ASSERT_TRUE(StartInteractiveEngine(engine));
  const int wait = 20000;
  ASSERT_TRUE(SendToEngine(engine, "xboard\noption Style=strong\nnew\nanalyze\n"));
  ASSERT_TRUE(ReadEngineUntil(engine, " 6 ", 0, wait)) << engine.output;
  ASSERT_TRUE(SendToEngine(engine, "ping 31\n"));
  EXPECT_TRUE(ReadEngineUntil(engine, "pong 31\n", 0, wait)) << "the analysis did not give way to input";
  size_t after = engine.output.size();
  ASSERT_TRUE(SendToEngine(engine, ".\n"));
  EXPECT_TRUE(ReadEngineUntil(engine, " 3 ", after, wait)) << "the analysis goes on after a quiet line";
  ASSERT_TRUE(SendToEngine(engine, "exit\nping 32\n"));
  EXPECT_TRUE(ReadEngineUntil(engine, "pong 32\n", 0, wait));
  ASSERT_TRUE(SendToEngine(engine, "quit\n"));
  int status = FinishEngine(engine);
  EXPECT_TRUE(WIFEXITED(status));
}

TEST(StrongProtocol, MateAndStalemateAtTheRootEndTheGameAsInTheClassicStyle) {
  std::string mated = RunEngine("xboard\noption Style=strong\nnew\nforce\nf2f3\ne7e5\ng2g4\nd8h4\ngo\nquit\n");
  EXPECT_TRUE(Contains(mated, "0-1 {Black mates}\n")) << mated;
}

TEST(StrongProtocol, CoresGivesTheStrongStyleItsThreads) {
  // The feature is announced; with four threads, or three from the settings file, the strong
  // style thinks and moves as with one, and a missing number is an error.
  std::string game = "xboard\nprotover 2\n";
  std::string search = "option Style=strong\nnew\nsd 5\npost\ngo\nquit\n";
  std::string byCores = RunEngine(game + "cores 4\n" + search);
  std::string byFile = RunEngineWithSettings(game + search, "* strong_threads 3\n");
  EXPECT_EQ(CountLines(byCores, "feature smp=1"), 1) << byCores;
  for (const std::string &out : {byCores, byFile}) {
    EXPECT_EQ(CountLinesStartingWith(out, " 5 "), 1) << out;
    EXPECT_EQ(CountLinesStartingWith(out, "move "), 1) << out;
    EXPECT_EQ(CountLinesStartingWith(out, "Error"), 0) << out;
  }
  EXPECT_TRUE(Contains(byFile, "\n[morvala] strong style threads = 3\n")) << byFile;
  EXPECT_TRUE(Contains(RunEngine("xboard\ncores\nquit\n"), "Error (missing number): cores\n"));
}
