// The help and version switches: printed before anything else, the process ends with status 0
// without reading its input, and the argument after a table-size switch stays unseen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/game.h"
#include "settings/settings.h"
#include "support.h"

namespace {

// Runs the engine with `args` and "quit" waiting on its input; returns its output and status.
std::string RunWithArguments(const std::vector<std::string> &args, int *status) {
  InteractiveEngine engine;
  if (!StartInteractiveEngine(engine, args)) {
    ADD_FAILURE() << "the engine did not start";
    return "";
  }
  SendToEngine(engine, "xboard\nquit\n");  // the engine may end before it has read it
  *status = FinishEngine(engine);
  return engine.output;
}

}  // namespace

TEST(Usage, HelpAndVersionPrintFirstAndEndWithStatusZero) {
  const std::string version = std::string("MorVala ") + engineVersion + "\n";
  struct Case {
    std::vector<std::string> args;
    bool help;  // the usage text, else the version line
  } cases[] = {
      {{"--help"}, true},          {{"-h"}, true},
      {{"--version"}, false},      {{"-v"}, false},
      {{"junk", "--help"}, true},  {{"-hash-82", "junk", "-v"}, false},
      {{"--help", "-v"}, true},    {{"-v", "--help"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    int status = -1;
    std::string out = RunWithArguments(c.args, &status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (c.help) {
      EXPECT_EQ(out.rfind("Usage: morvala ", 0), 0u) << out;
      for (const char *part : {"-hash-N", "-h, --help", "-v, --version", "morvala.ini",
                               "MORVALA_KEY_SEED", "morvala(6)"})
        EXPECT_TRUE(Contains(out, part)) << part << "\n" << out;
    } else {
      EXPECT_EQ(out, version);
    }
    EXPECT_FALSE(Contains(out, "MorVala chess engine")) << out;
    EXPECT_FALSE(Contains(out, "feature done=0")) << out;
  }
}

TEST(Usage, ArgumentAfterATableSizeSwitchIsNotTakenForHelp) {
  for (const char *word : {"--help", "-v"}) {
    SCOPED_TRACE(word);
    int status = -1;
    std::string out = RunWithArguments({"-hash-3", word}, &status);
    EXPECT_TRUE(Contains(out, "MorVala chess engine")) << out;
    EXPECT_TRUE(Contains(out, "feature done=0\n")) << out;
    EXPECT_FALSE(Contains(out, "Usage:")) << out;
  }
}

TEST(Usage, HelpListsExactlyTheTableSizesTheSwitchesAccept) {
  int status = -1;
  std::string out = RunWithArguments({"--help"}, &status);
  const std::string marker = "N one of ";
  size_t at = out.find(marker);
  ASSERT_NE(at, std::string::npos) << out;
  std::istringstream list(out.substr(at + marker.size(), out.find('\n', at) - at - marker.size()));
  std::vector<int> listed, accepted;
  for (std::string size; std::getline(list, size, ',');) listed.push_back(std::stoi(size));
  for (int megabytes = 1; megabytes <= 1000; megabytes++)
    if (HashBitsForSize(megabytes)) accepted.push_back(megabytes);
  EXPECT_EQ(listed, accepted) << out;
}
