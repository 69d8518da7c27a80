// UCI_ShowWDL: off by default, no "wdl" in any info line; on, every search line of the strong
// style carries "wdl W D L" right after its score, in per mille that sum to 1000, and a mate
// found shows as a certain win.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support.h"

namespace {

// "uci", the option lines, a search of an opening and of a mate in one, each up to its move;
// returns the engine's output.
std::string SearchSession(const std::string &options) {
  InteractiveEngine engine;
  EXPECT_TRUE(StartInteractiveEngine(engine));
  EXPECT_TRUE(SendToEngine(engine, "uci\n" + options +
                                       "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n"
                                       "go depth 6\nisready\nposition fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\n"
                                       "go depth 3\nisready\n"));
  EXPECT_TRUE(ReadEngineUntil(engine, "bestmove a1a8")) << engine.output;
  SendToEngine(engine, "quit\n");
  FinishEngine(engine);
  return engine.output;
}

}  // namespace

TEST(UciShowWdl, InfoLinesCarryWdlAfterTheScoreOnlyWhenAskedFor) {
  std::string plain = SearchSession("");
  EXPECT_EQ(CountLines(plain, "option name UCI_ShowWDL type check default false"), 1) << plain;
  EXPECT_FALSE(Contains(plain, " wdl ")) << plain;
  ASSERT_GT(CountLinesStartingWith(plain, "info depth 6 "), 0) << plain;

  std::string shown = SearchSession("setoption name UCI_ShowWDL value true\n");
  static const std::regex line(".* score (cp -?[0-9]+|mate -?[0-9]+)( lowerbound| upperbound)? wdl ([0-9]+) ([0-9]+) ([0-9]+) nodes .*");
  int lines = 0;
  for (const std::string &info : LinesStartingWith(shown, "info depth ")) {
    if (!Contains(info, " score ")) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m, line)) << info;
    EXPECT_EQ(std::stoi(m[3]) + std::stoi(m[4]) + std::stoi(m[5]), 1000) << info;
    if (Contains(info, " score mate 1 ")) {
      EXPECT_TRUE(Contains(info, " wdl 1000 0 0 ")) << info;
    }
    lines++;
  }
  EXPECT_GE(lines, 9) << shown;
  EXPECT_TRUE(Contains(shown, "score mate 1 wdl 1000 0 0 ")) << shown;
}
