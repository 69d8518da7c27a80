// The options of the interface's settings dialog: the feature lines that offer them with the
// values in force, the "option" command with the settings file's announcements, its errors, the
// dialog's OK that changes nothing, and the values the user chose, which outlast the file.
#include "xboard/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/strength.h"
#include "settings/settings.h"
#include "strong/nnue.h"
#include "support.h"

namespace {

// The option lines of the built-in settings, in the order the engine offers them.
const std::vector<std::string> builtInOptionLines = {
    "feature option=\"Resign -check 0\"",
    "feature option=\"Resign score -spin 90 1 999\"",
    "feature option=\"Offer draws -check 0\"",
    "feature option=\"Claim draw by insufficient material -check 0\"",
    "feature option=\"Show statistics -check 0\"",
    "feature option=\"Own book -check 1\"",
    "feature option=\"UCI_LimitStrength -check 0\"",
    "feature option=\"UCI_Elo -spin 1320 1320 2500\"",
    "feature option=\"Skill Level -spin 20 0 20\"",
    "feature option=\"Book file -file \"",
    "feature option=\"Style -combo *classic /// strong\"",
};

// The settings an option can change; a refused option must leave all of them alone.
int32_t *const optionTargets[] = {&useResign,     &useResignValue, &resignScore,
                                  &useDrawOffer,  &useDrawOfferValue, &useInsufDraw,
                                  &showHashStats, &requestedTtBits, &hashSizeUnset, &strongPlay,
                                  &useBook, &limitStrength, &strengthElo, &skillLevel};

std::vector<int32_t> OptionTargetValues() {
  std::vector<int32_t> values;
  for (int32_t *target : optionTargets) values.push_back(*target);
  return values;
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
  auto at = std::find(lines.begin(), lines.end(), "feature smp=1");
  ASSERT_NE(at, lines.end()) << out;
  std::vector<std::string> expected = builtInOptionLines;
  for (const std::string &line : NetworkFeatureLines()) expected.push_back(line);
  expected.push_back("feature done=1");
  ASSERT_GE(lines.end() - at, (long)expected.size() + 1) << out;
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + (long)expected.size()), expected) << out;

  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string options;
    std::vector<std::string> lines;
  } cases[] = {
      {"every option changed",
       {},
       "option Resign=1\noption Resign score=45\noption Offer draws=1\n"
       "option Claim draw by insufficient material=1\noption Show statistics=1\noption Style=strong\n"
       "option Own book=0\noption Book file=/books/x.bin\n",
       {
           "feature option=\"Resign -check 1\"",
           "feature option=\"Resign score -spin 45 1 999\"",
           "feature option=\"Offer draws -check 1\"",
           "feature option=\"Claim draw by insufficient material -check 1\"",
           "feature option=\"Show statistics -check 1\"",
           "feature option=\"Own book -check 0\"",
           "feature option=\"UCI_LimitStrength -check 0\"",
           "feature option=\"UCI_Elo -spin 1320 1320 2500\"",
           "feature option=\"Skill Level -spin 20 0 20\"",
           "feature option=\"Book file -file /books/x.bin\"",
           "feature option=\"Style -combo classic /// *strong\"",
       }},
      {"unchecked again", {},
       "option Resign=1\noption Show statistics=1\noption Resign=0\noption Show statistics=0\n",
       builtInOptionLines},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string run = RunEngine("xboard\n" + c.options + "protover 2\nquit\n", c.args);
    for (const std::string &line : NetworkFeatureLines()) c.lines.push_back(line);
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
      {"", "option Resign score=50\n", "\n[morvala] resign score = -500\n", &resignScore, 500},
      {"", "option Resign score=+7  \r\n", "\n[morvala] resign score = -70\n", &resignScore, 70},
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
      {"", "option Own book=0\n", "", &useBook, 0},
      {"option Own book=0", "option Own book=1\n", "\n[morvala] using book selected\n", &useBook, 1},
      // The value in force changes nothing and prints nothing.
      {"", "option Resign score=90\n", "", &resignScore, 900},
      {"", "option Resign=0\n", "", &useResign, 0},
      {"option Resign=1", "option Resign=1\n", "", &useResign, 1},
      {"", "option Style=classic\n", "", &strongPlay, 0},
      {"option Style=strong", "option Style=strong\n", "", &strongPlay, 1},
      {"", "option Own book=1\n", "", &useBook, 1},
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
      {"option Resign score=99999999999999999999\n",
       "Error (bad option value): Resign score=99999999999999999999\n"},
      {"option Resign score=1e3\n", "Error (bad option value): Resign score=1e3\n"},
      {"option Table size in MB=32\n", "Error (unknown option): Table size in MB\n"},
      {"option resign=1\n", "Error (unknown option): resign\n"},
      {"option Resign =1\n", "Error (unknown option): Resign \n"},
      {"option Hash=64\n", "Error (unknown option): Hash\n"},
      {"option\n", "Error (unknown option): \n"},
      {"option Style=fast\n", "Error (bad option value): Style=fast\n"},
      {"option Style=\n", "Error (bad option value): Style=\n"},
      {"option Style\n", "Error (bad option value): Style\n"},
      {"option style=strong\n", "Error (unknown option): style\n"},
      {"option Own book=2\n", "Error (bad option value): Own book=2\n"},
      {"option Book file\n", "Error (bad option value): Book file\n"},
      {"option book file=/x.bin\n", "Error (unknown option): book file\n"},
      {"option UCI_Elo=1319\n", "Error (bad option value): UCI_Elo=1319\n"},
      {"option Skill Level=-1\n", "Error (bad option value): Skill Level=-1\n"},
      {"option UCI_LimitStrength=2\n", "Error (bad option value): UCI_LimitStrength=2\n"},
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

// xboard's OK in the dialog sends every option with the value it shows. With a settings file
// present the options show the file's values from the first "protover" on, and OK changes
// nothing: no announcement, the same values, and the table that xboard's "memory" chose.
TEST(Options, OkInTheDialogChangesNothing) {
  const std::string ini = "* use_resign 1\n* resign_score 50\n* use_draw_offer 1\n* strong_play 1\n";
  const std::string ok =
      "option Resign=1\noption Resign score=50\noption Offer draws=1\n"
      "option Claim draw by insufficient material=0\noption Show statistics=0\noption Own book=1\n"
      "option Book file=\noption Style=strong\n" + std::string("option Use NNUE=1") +
      "\noption EvalFile=" + EmbeddedNnueName() + "\n";
  std::vector<std::string> shown = {
      "feature option=\"Resign -check 1\"",
      "feature option=\"Resign score -spin 50 1 999\"",
      "feature option=\"Offer draws -check 1\"",
      "feature option=\"Claim draw by insufficient material -check 0\"",
      "feature option=\"Show statistics -check 0\"",
      "feature option=\"Own book -check 1\"",
      "feature option=\"UCI_LimitStrength -check 0\"",
      "feature option=\"UCI_Elo -spin 1320 1320 2500\"",
      "feature option=\"Skill Level -spin 20 0 20\"",
      "feature option=\"Book file -file \"",
      "feature option=\"Style -combo classic /// *strong\"",
  };
  for (const std::string &line : NetworkFeatureLines()) shown.push_back(line);
  std::string out = RunEngineWithSettings(
      "xboard\nprotover 2\nmemory 68\nnew\nping 1\n" + ok + "ping 2\nmemory 68\nnew\nprotover 2\nquit\n", ini);
  std::vector<std::string> twice = shown;
  twice.insert(twice.end(), shown.begin(), shown.end());
  EXPECT_EQ(LinesStartingWith(out, "feature option="), twice) << out;
  size_t from = out.find("pong 1\n"), to = out.find("pong 2\n");
  ASSERT_LT(from, to) << out;
  EXPECT_EQ(out.substr(from, to - from), "pong 1\n") << "OK printed something";
  EXPECT_EQ(AllocatedTableBits(out), (std::vector<int>{22, 22})) << out;
  EXPECT_EQ(LinesStartingWith(out, "Error"), std::vector<std::string>{}) << out;
}

// A value the user chose holds over the settings file that every "new" reads again; the file
// decides the options the user left alone.
TEST(Options, ValuesTheUserChoseOutlastTheSettingsFile) {
  struct Case {
    const char *name;
    const char *ini;
    const char *option;
    const char *line;  // the option's feature line after "new"
  } cases[] = {
      {"file sets resign_score", "* resign_score 70\n", "Resign score=50",
       "feature option=\"Resign score -spin 50 1 999\""},
      {"no file", "", "Resign score=50", "feature option=\"Resign score -spin 50 1 999\""},
      {"file without the key", "* pawn_value 150\n", "Resign score=50",
       "feature option=\"Resign score -spin 50 1 999\""},
      {"file sets use_draw_offer", "* use_draw_offer 1\n", "Offer draws=0",
       "feature option=\"Offer draws -check 0\""},
      {"file sets show_hash_stats", "* show_hash_stats 0\n", "Show statistics=1",
       "feature option=\"Show statistics -check 1\""},
      {"another option chosen", "* use_draw_offer 1\n", "Resign=1",
       "feature option=\"Offer draws -check 1\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = RunEngineWithSettings(
        std::string("xboard\noption ") + c.option + "\nnew\nnew\nprotover 2\nquit\n", c.ini);
    std::string prefix = std::string(c.line).substr(0, std::string(c.line).find(" -"));
    EXPECT_EQ(LinesStartingWith(out, prefix), std::vector<std::string>{c.line}) << out;
  }
  // The chosen value is the one in force in the game.
  std::string out = RunEngineWithSettings("xboard\noption Resign score=5\nnew\nsd 1\ngo\nquit\n",
                                          "* use_resign 1\n* resign_score 70\n");
  EXPECT_TRUE(Contains(out, "\n[morvala] resign score = -50\n")) << out;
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
