// The network options of both front ends, run on the real binary: UCI's Use NNUE and EvalFile
// and xboard's two "feature option" lines offer the network in force, a bad file gets one error
// line and the network in force stays, a good file is taken, and the search plays on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nnue_trainer.h"
#include "strong/nnue.h"
#include "support.h"

namespace {

// A directory with a small random network "good.nnue", the same cut short ("short.nnue") and a
// file that is no network ("foreign.nnue").
std::string NetworkDir() {
  FloatNetwork net;
  InitFloatNetwork(net, 32, 3);
  std::vector<uint8_t> bytes = QuantiseNetwork(net);
  std::string good(bytes.begin(), bytes.end());
  std::string dir = MakeTempDir();
  WriteFile(dir, "good.nnue", good);
  WriteFile(dir, "short.nnue", good.substr(0, good.size() / 2));
  WriteFile(dir, "foreign.nnue", "[Event \"not a network\"]\n");
  return dir;
}

// The name of the embedded network as the options show it.
std::string EmbeddedShown(const char *none) { return HasEmbeddedNnue() ? EmbeddedNnueName() : none; }

}  // namespace

// "uci" offers both options with the embedded network's values, Use NNUE on; each bad file gets
// exactly one info string naming why and the network that stays, the switch and a good file are
// shown by the next "uci", and the strong search still gives a move.
TEST(NetworkOptions, UciRefusesBadFilesAndTakesAGoodOne) {
  std::string dir = NetworkDir();
  std::string out = RunEngine("uci\n"
                              "setoption name EvalFile value " + dir + "/missing.nnue\n"
                              "setoption name EvalFile value " + dir + "/short.nnue\n"
                              "setoption name EvalFile value " + dir + "/foreign.nnue\n"
                              "isready\n"
                              "setoption name Use NNUE value false\n"
                              "uci\n"
                              "setoption name EvalFile value " + dir + "/good.nnue\n"
                              "setoption name EvalFile value " + dir + "/short.nnue\n"
                              "setoption name Use NNUE value true\n"
                              "uci\nposition startpos\ngo depth 4\nisready\nquit\n");
  std::string stays = HasEmbeddedNnue() ? std::string("the network ") + EmbeddedNnueName() + " stays in use"
                                        : std::string("the hand-written evaluation stays in use");
  std::string goodStays = "the network " + dir + "/good.nnue stays in use";
  std::vector<std::string> expected = {
      "info string cannot open the network file " + dir + "/missing.nnue; " + stays,
      "info string " + dir + "/short.nnue has " + std::to_string(NnueFileBytes(32) / 2) + " bytes where a network of 32 needs " +
          std::to_string(NnueFileBytes(32)) + "; " + stays,
      "info string " + dir + "/foreign.nnue is not a MorVala network; " + stays,
      "info string evaluating with the network " + dir + "/good.nnue",
      "info string " + dir + "/short.nnue has " + std::to_string(NnueFileBytes(32) / 2) + " bytes where a network of 32 needs " +
          std::to_string(NnueFileBytes(32)) + "; " + goodStays,
  };
  std::vector<std::string> networkLines;
  for (const std::string &line : LinesStartingWith(out, "info string"))
    if (Contains(line, "network")) networkLines.push_back(line);
  EXPECT_EQ(networkLines, expected) << out;
  std::vector<std::string> evalFile = LinesStartingWith(out, "option name EvalFile ");
  std::vector<std::string> switchLines = LinesStartingWith(out, "option name Use NNUE ");
  ASSERT_EQ(evalFile.size(), 3u) << out;
  ASSERT_EQ(switchLines.size(), 3u) << out;
  EXPECT_EQ(evalFile[0], "option name EvalFile type string default " + EmbeddedShown("<empty>"));
  EXPECT_EQ(evalFile[1], "option name EvalFile type string default " + EmbeddedShown("<empty>"));  // all refused
  EXPECT_EQ(evalFile[2], "option name EvalFile type string default " + dir + "/good.nnue");
  EXPECT_EQ(switchLines[0], "option name Use NNUE type check default true");  // off only when chosen
  EXPECT_EQ(switchLines[1], "option name Use NNUE type check default false");
  EXPECT_EQ(switchLines[2], "option name Use NNUE type check default true");
  EXPECT_EQ(LinesStartingWith(out, "bestmove").size(), 1u) << out;
  EXPECT_EQ(CountLines(out, "readyok"), 2) << out;
}

// Under xboard a bad file gets one "Error (bad network file)" line and a bad switch value the
// bad-value error; a good file and the switch show in the next "protover 2", and a search plays.
TEST(NetworkOptions, XboardRefusesBadFilesAndTakesAGoodOne) {
  std::string dir = NetworkDir();
  std::string out = RunSession("option EvalFile=" + dir + "/foreign.nnue\n"
                               "option Use NNUE=2\n"
                               "option EvalFile=" + dir + "/good.nnue\n"
                               "option Use NNUE=0\n"
                               "option EvalFile=" + dir + "/missing.nnue\n"
                               "protover 2\noption Use NNUE=1\noption Style=strong\nsd 3\ngo\n");
  std::string stays = HasEmbeddedNnue() ? std::string("the network ") + EmbeddedNnueName() + " stays in use"
                                        : std::string("the hand-written evaluation stays in use");
  std::vector<std::string> errors = {
      "Error (bad network file): " + dir + "/foreign.nnue is not a MorVala network; " + stays,
      "Error (bad option value): Use NNUE=2",
      "Error (bad network file): cannot open the network file " + dir + "/missing.nnue; the network " + dir +
          "/good.nnue stays in use",
  };
  EXPECT_EQ(LinesStartingWith(out, "Error"), errors) << out;
  std::vector<std::string> shown = LinesStartingWithAny(out, {"feature option=\"Use NNUE", "feature option=\"EvalFile"});
  EXPECT_EQ(shown, (std::vector<std::string>{"feature option=\"Use NNUE -check 0\"",
                                             "feature option=\"EvalFile -file " + dir + "/good.nnue\""}))
      << out;
  EXPECT_EQ(LinesStartingWith(out, "move ").size(), 1u) << out;
}
