// The options of the interface's settings dialog: the feature lines that offer them with their
// current values, the "option" command with the settings file's announcements, its errors, the
// table size that follows the "memory" command's sizes, and the settings file that wins at "new".
#include "shell/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support.h"

namespace {

// The option lines of the built-in settings, in the order the engine offers them.
const std::vector<std::string> builtInOptionLines = {
    "feature option=\"Table size in MB -spin 32 1 164\"",
    "feature option=\"Resign -check 0\"",
    "feature option=\"Resign score -spin 90 1 999\"",
    "feature option=\"Offer draws -check 0\"",
    "feature option=\"Claim draw by insufficient material -check 0\"",
    "feature option=\"Show statistics -check 0\"",
    "feature option=\"Style -combo *classic /// strong\"",
};

// The settings an option can change; a refused option must leave all of them alone.
int32_t *const optionTargets[] = {&useResign,     &useResignValue, &resignScore,
                                  &useDrawOffer,  &useDrawOfferValue, &useInsufDraw,
                                  &showHashStats, &requestedTtBits, &hashSizeUnset, &strongPlay};

std::vector<int32_t> OptionTargetValues() {
  std::vector<int32_t> values;
  for (int32_t *target : optionTargets) values.push_back(*target);
  return values;
}

// The built-in option lines with row `row` showing `option` instead.
std::vector<std::string> BuiltInWith(size_t row, const std::string &option) {
  std::vector<std::string> lines = builtInOptionLines;
  lines[row] = "feature option=\"" + option + "\"";
  return lines;
}

// Runs SetOption in this process and returns what it printed.
std::string Set(const std::string &line) {
  testing::internal::CaptureStdout();
  SetOption(line.c_str());
  return testing::internal::GetCapturedStdout();
}

// Puts the settings back to their built-in values when a test that sets options ends.
struct SettingsGuard {
  SettingsGuard() { ResetSettings(); }
  ~SettingsGuard() { ResetSettings(); }
};

}  // namespace

TEST(Options, FeatureLinesOfferEveryOptionWithItsCurrentValueBeforeDone) {
  // The lines stand between the last plain feature and "feature done=1"; a second "protover"
  // shows the values the options were given meanwhile.
  std::string out = RunEngine("xboard\nprotover 2\nquit\n");
  std::vector<std::string> lines = SplitLines(out);
  auto at = std::find(lines.begin(), lines.end(), "feature analyze=1");
  ASSERT_NE(at, lines.end()) << out;
  std::vector<std::string> expected = builtInOptionLines;
  expected.push_back("feature done=1");
  ASSERT_GE(lines.end() - at, (long)expected.size() + 1) << out;
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + (long)expected.size()), expected) << out;

  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string options;
    std::vector<std::string> lines;
  } cases[] = {
      {"switch -hash-82", {"-hash-82"}, "", BuiltInWith(0, "Table size in MB -spin 82 1 164")},
      {"a memory size under 5 MB", {}, "option Table size in MB=4\n",
       BuiltInWith(0, "Table size in MB -spin 3 1 164")},  // 4 MB chooses 2^16 entries, as 3 does
      {"every option changed",
       {},
       "option Table size in MB=6\noption Resign=1\noption Resign score=45\noption Offer draws=1\n"
       "option Claim draw by insufficient material=1\noption Show statistics=1\noption Style=strong\n",
       {
           "feature option=\"Table size in MB -spin 6 1 164\"",
           "feature option=\"Resign -check 1\"",
           "feature option=\"Resign score -spin 45 1 999\"",
           "feature option=\"Offer draws -check 1\"",
           "feature option=\"Claim draw by insufficient material -check 1\"",
           "feature option=\"Show statistics -check 1\"",
           "feature option=\"Style -combo classic /// *strong\"",
       }},
      {"unchecked again", {},
       "option Resign=1\noption Show statistics=1\noption Resign=0\noption Show statistics=0\n",
       builtInOptionLines},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string run = RunEngine("xboard\n" + c.options + "protover 2\nquit\n", c.args);
    EXPECT_EQ(LinesStartingWith(run, "feature option="), c.lines) << run;
  }
}

TEST(Options, EachOptionSetsItsKeyWithTheSettingsFileAnnouncement) {
  // Unchecking switches off what the file's 0 leaves on; the table size says nothing.
  struct Case {
    const char *before;
    const char *line;
    const char *announcement;
    int32_t *target;
    int32_t value;
  } cases[] = {
      {"", "option Resign=1\n", "\n[morvala] using resign selected\n", &useResign, 1},
      {"option Resign=1", "option Resign=0\n", "", &useResign, 0},
      {"", "option Resign score=50\n", "\n[morvala] resign score = -50\n", &resignScore, 500},
      {"", "option Resign score=+7  \r\n", "\n[morvala] resign score = -7\n", &resignScore, 70},
      {"", "option Offer draws=1\n", "\n[morvala] using offer-drw selected\n", &useDrawOffer, 1},
      {"option Offer draws=1", "option Offer draws=0\n", "", &useDrawOffer, 0},
      {"", "option Claim draw by insufficient material=1\n",
       "\n[morvala] using insuf-drw selected\n", &useInsufDraw, 1},
      {"option Claim draw by insufficient material=1",
       "option Claim draw by insufficient material=0\n", "", &useInsufDraw, 0},
      {"", "option Show statistics=1\n", "\n[morvala] show hash stats       = yes\n", &showHashStats, 1},
      {"option Show statistics=1", "option Show statistics=0\n", "", &showHashStats, 0},
      {"", "option Style=strong\n", "\n[morvala] strong style selected\n", &strongPlay, 1},
      {"option Style=strong", "option Style=classic\n", "", &strongPlay, 0},
      {"", "option Table size in MB=12\n", "", &requestedTtBits, 18},
      {"", "option Table size in MB=1\n", "", &hashSizeUnset, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    SettingsGuard guard;
    if (*c.before) Set(c.before);
    EXPECT_EQ(Set(c.line), c.announcement);
    EXPECT_EQ(*c.target, c.value);
  }
}

TEST(Options, BadNamesAndValuesGetAnErrorAndChangeNothing) {
  struct Case {
    const char *line;
    const char *error;
  } cases[] = {
      {"option Resign=2\n", "Error (bad option value): Resign=2\n"},
      {"option Resign=-1\n", "Error (bad option value): Resign=-1\n"},
      {"option Resign=\n", "Error (bad option value): Resign=\n"},
      {"option Resign\n", "Error (bad option value): Resign\n"},
      {"option Resign=1x\n", "Error (bad option value): Resign=1x\n"},
      {"option Resign score=0\n", "Error (bad option value): Resign score=0\n"},
      {"option Resign score=1000\n", "Error (bad option value): Resign score=1000\n"},
      {"option Table size in MB=0\n", "Error (bad option value): Table size in MB=0\n"},
      {"option Table size in MB=165\n", "Error (bad option value): Table size in MB=165\n"},
      {"option Table size in MB=99999999999999999999\n",
       "Error (bad option value): Table size in MB=99999999999999999999\n"},
      {"option Table size in MB=1e3\n", "Error (bad option value): Table size in MB=1e3\n"},
      {"option resign=1\n", "Error (unknown option): resign\n"},
      {"option Resign =1\n", "Error (unknown option): Resign \n"},
      {"option Hash=64\n", "Error (unknown option): Hash\n"},
      {"option\n", "Error (unknown option): \n"},
      {"option Style=fast\n", "Error (bad option value): Style=fast\n"},
      {"option Style=\n", "Error (bad option value): Style=\n"},
      {"option Style\n", "Error (bad option value): Style\n"},
      {"option style=strong\n", "Error (unknown option): style\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    SettingsGuard guard;
    Set("option Resign=1");  // a value that is not built in, so a reset to it would show
    std::vector<int32_t> before = OptionTargetValues();
    EXPECT_EQ(Set(c.line), c.error);
    EXPECT_EQ(OptionTargetValues(), before);
  }
}

TEST(Options, TableSizeMapsMegabytesLikeTheMemoryCommandAndOverridesIt) {
  // Sizes at and around every step of the memory command's mapping, each followed by "new".
  const int sizes[] = {1, 3, 4, 5, 6, 9, 10, 12, 16, 17, 18, 22, 25, 26, 32, 49, 50, 82, 84, 99, 100, 164};
  std::string byMemory = "xboard\n", byOption = "xboard\n";
  for (int mb : sizes) {
    byMemory += "memory " + std::to_string(mb) + "\nnew\n";
    byOption += "option Table size in MB=" + std::to_string(mb) + "\nnew\n";
  }
  std::vector<int> memoryBits = AllocatedTableBits(RunEngine(byMemory + "quit\n"));
  ASSERT_EQ(memoryBits.size(), std::size(sizes));
  EXPECT_EQ(AllocatedTableBits(RunEngine(byOption + "quit\n")), memoryBits);
  // Once the option has chosen a size, xboard's "memory" before each "new" leaves it alone.
  std::string out = RunEngine("xboard\noption Table size in MB=3\nmemory 164\nnew\nmemory 64\nnew\nquit\n");
  EXPECT_EQ(AllocatedTableBits(out), (std::vector<int>{16, 16})) << out;
}

TEST(Options, SettingsFileReadAtNewOverridesTheOptionsItSets) {
  // Each option is set before "new"; a second "protover" shows the value after the file.
  struct Case {
    const char *name;
    const char *ini;
    const char *option;
    const char *line;  // the option's feature line after "new"
  } cases[] = {
      {"file sets resign_score", "* resign_score 70\n", "Resign score=50",
       "feature option=\"Resign score -spin 70 1 999\""},
      {"no file", "", "Resign score=50", "feature option=\"Resign score -spin 50 1 999\""},
      {"file without the key", "* pawn_value 150\n", "Resign score=50",
       "feature option=\"Resign score -spin 50 1 999\""},
      {"file sets use_hashsize", "* use_hashsize 82\n", "Table size in MB=3",
       "feature option=\"Table size in MB -spin 82 1 164\""},
      {"file sets use_draw_offer", "* use_draw_offer 1\n", "Offer draws=0",
       "feature option=\"Offer draws -check 1\""},
      {"file sets show_hash_stats", "* show_hash_stats 0\n", "Show statistics=1",
       "feature option=\"Show statistics -check 0\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = RunEngineWithSettings(
        std::string("xboard\noption ") + c.option + "\nnew\nprotover 2\nquit\n", c.ini);
    std::string prefix = std::string(c.line).substr(0, std::string(c.line).find(" -"));
    EXPECT_EQ(LinesStartingWith(out, prefix), std::vector<std::string>{c.line}) << out;
  }
  std::string out = RunEngineWithSettings("xboard\noption Table size in MB=3\nnew\nquit\n",
                                          "* use_hashsize 82\n");
  EXPECT_EQ(AllocatedTableBits(out), std::vector<int>{22}) << out;
}

TEST(Options, ShowStatisticsPrintsTheSearchStatistics) {
  // The option reaches the search through the command loop; unchecked again, it is silent.
  const std::string line = "positions remaining in transposition table]";
  std::string on = RunSession("option Show statistics=1\nsd 2\ngo\nquit\n");
  EXPECT_TRUE(Contains(on, line)) << on;
  EXPECT_EQ(CountLinesStartingWith(on, "move "), 1) << on;
  std::string off = RunSession("option Show statistics=1\noption Show statistics=0\nsd 2\ngo\nquit\n");
  EXPECT_FALSE(Contains(off, line)) << off;
}
