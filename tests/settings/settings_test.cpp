// The settings file: what each key announces and changes, how the reader finds keys among
// comments, what it skips, the table size it chooses, and that every new game reads it again.
#include "engine/game.h"
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classic/time_control.h"
#include "classic/transposition.h"
#include "support.h"

namespace {

// Every settings global with its built-in value: the defaults of the README's table of keys
// (resign_score's 90 stored times 10), the kept switch values 1, and no table size chosen.
struct BuiltIn {
  const char *name;
  // Points at the live global, so a row compares the value held at the moment NotBuiltIn runs.
  int32_t *value;
  int32_t builtIn;
};
// A new setting needs a row here and a key in the file of the reset test, which expects every row
// to have moved. Without a row, no test that relies on NotBuiltIn would notice the setting. The
// two value arrays take one row for each piece, from pawn to king.
const BuiltIn builtIns[] = {
    {"bookthinker", &bookthinker, 0},
    {"useResignValue", &useResignValue, 1},
    {"useResign", &useResign, 0},
    {"resignScore", &resignScore, 900},
    {"resignCount", &resignCount, 3},
    {"configuredTimeAdjust", &configuredTimeAdjust, 60},
    {"middle pawn", &middleValue[0], 140},
    {"middle knight", &middleValue[1], 400},
    {"middle bishop", &middleValue[2], 400},
    {"middle rook", &middleValue[3], 600},
    {"middle queen", &middleValue[4], 1200},
    {"middle king", &middleValue[5], 3200},
    {"endgame pawn", &endgameValue[0], 160},
    {"endgame knight", &endgameValue[1], 440},
    {"endgame bishop", &endgameValue[2], 460},
    {"endgame rook", &endgameValue[3], 640},
    {"endgame queen", &endgameValue[4], 1200},
    {"endgame king", &endgameValue[5], 3200},
    {"castlingIncentiveValue", &castlingIncentiveValue, 80},
    {"useDrawOfferValue", &useDrawOfferValue, 1},
    {"useDrawOffer", &useDrawOffer, 0},
    {"useInsufDraw", &useInsufDraw, 0},
    {"useKeepNew", &useKeepNew, 1},
    {"useKeepBig1", &useKeepBig1, 0},
    {"useKeepBigAll", &useKeepBigAll, 0},
    {"useKeepDeep", &useKeepDeep, 0},
    {"useKeepOld", &useKeepOld, 0},
    {"showHashStats", &showHashStats, 0},
    {"showMaterialDif", &showMaterialDif, 0},
    {"requestedTtBits", &requestedTtBits, 0},
    {"hashSizeUnset", &hashSizeUnset, 1},
    {"useBook", &useBook, 1},
};

// Names the settings that do not hold their built-in values, in the order above.
std::string NotBuiltIn() {
  std::string names;
  // Each name is followed by a blank, so the result is empty exactly when every row holds its
  // built-in value, and a failed comparison prints the settings that differ.
  for (const BuiltIn &b : builtIns)
    if (*b.value != b.builtIn) names += std::string(b.name) + " ";
  return names;
}

std::string Apply(const char *key, const char *value) {
  // Googletest allows one capture of the standard output at a time, so this helper and ReadText
  // must not be called while another capture is open.
  testing::internal::CaptureStdout();
  ApplyKey(key, value);
  return testing::internal::GetCapturedStdout();
}

// Reads `text` as a settings file in this process; returns the file's path and what the reader
// printed.
std::string ReadText(const std::string &text, std::string *path = nullptr) {
  std::string dir = MakeTempDir();
  WriteFile(dir, "morvala.ini", text);
  std::string file = dir + "/morvala.ini";
  // The reader repeats the path it was given in its messages, so a caller that compares the whole
  // output needs it to build the expected text with Found.
  if (path) *path = file;
  testing::internal::CaptureStdout();
  ReadSettings(file.c_str());
  return testing::internal::GetCapturedStdout();
}

std::string Found(const std::string &path) {
  // This line and the closing one frame the output of every file that could be read. Comparing the
  // frame together with the messages also catches an announcement that should not be there.
  return "\n" + path + " found. Loading values....   \n\n";
}
const char *const done = "\ndone. \n\n";

// The settings part of what "new" prints: from the line about the file up to the empty line
// that the reset of the position writes before the table defaults.
std::string SettingsPart(const std::string &out) {
  // The first such line counts, so the output of a session with several new games has to be cut up
  // before it comes here, as Exchange does.
  size_t from = out.find("\nmorvala.ini found");
  if (from == std::string::npos) from = out.find("\nNo morvala.ini");
  // When neither line about the file was found, this search starts at npos and fails as well. The
  // caller then gets an empty text, which matches none of the expected ones.
  size_t to = out.find("\nChoosing default transpo", from);
  if (from == std::string::npos || to == std::string::npos) return "";
  return out.substr(from, to - from);
}

}  // namespace

// The settings are process-wide: every test starts and ends with the built-in values.
class Settings : public testing::Test {
 protected:
  // Game state that a test moves along with the settings, such as nrTtBits or timeAdjust, is saved
  // and put back by that test itself.
  void SetUp() override { ResetSettings(); }
  void TearDown() override { ResetSettings(); }
};

TEST_F(Settings, EveryKeyIsAnnouncedInFileOrder) {
  // The file mixes the spellings the reader must take: a star with and without a blank after it, a
  // tab before a value, and words after a value, which are comment up to the next star. It runs in
  // an engine process of its own, so the order of the announcements is that of a real new game.
  std::string out = RunEngineWithSettings(
      "xboard\nnew\nquit\n",
      "MorVala settings. Anything without a star is a comment.\n"
      "* use_bookthinker 1\n* use_resign 1\n*pawn_value 150   pawns count more\n"
      "* knight_value\t410\n* bishop_value 420\n* rook_value 610\n* queen_value 1210\n"
      "* king_value 3300\n* Use_New 1\n* Use_Big1 1\n* Use_BigAll 1\n* Use_Deep 1\n"
      "* Use_Old 1\n* show_hash_stats 1\n* castling_incentive 90\n* use_draw_offer 1\n"
      "* use_hashsize 3\n* time_adjust 70\n* resign_count 4\n* resign_score 80\n"
      "* pawn_value_endgame 170\n* knight_value_endgame 450\n* bishop_value_endgame 470\n"
      "* rook_value_endgame 650\n* queen_value_endgame 1250\n* king_value_endgame 3250\n"
      "* show_material_dif 1\n* use_insuf_draw 1\n* use_book 1\n* book_file /books/a.bin\n");
  // The whole part is compared, so a missing, doubled or misplaced announcement fails. The resign
  // score is the one number that is changed on the way: 80 is multiplied by ten and shown as the
  // negative score -800.
  EXPECT_EQ(SettingsPart(out),
            "\nmorvala.ini found. Loading values....   \n\n"
            "\n[morvala] using bookthinker selected\n"
            "\n[morvala] using resign selected\n"
            "\n[morvala] pawn value   = 150\n"
            "\n[morvala] knight value = 410\n"
            "\n[morvala] bishop value = 420\n"
            "\n[morvala] rook value   = 610\n"
            "\n[morvala] queen value  = 1210\n"
            "\n[morvala] king value   = 3300\n"
            "\n[morvala] hashtable keep method = new\n"
            "\n[morvala] hashtable keep method = big1\n"
            "\n[morvala] hashtable keep method = bigall\n"
            "\n[morvala] hashtable keep method = deep\n"
            "\n[morvala] hashtable keep method = old\n"
            "\n[morvala] show hash stats       = yes\n"
            "\n[morvala] castle bonus = 90\n"
            "\n[morvala] using offer-drw selected\n"
            "\n[morvala] using hashsize 3mb selected\n"
            "\n[morvala] time adjust  = 70 (default)\n"
            "\n[morvala] resign count = 4\n"
            "\n[morvala] resign score = -800\n"
            "\n[morvala] end pawn val   = 170\n"
            "\n[morvala] end knight val = 450\n"
            "\n[morvala] end bishop val = 470\n"
            "\n[morvala] end rook val   = 650\n"
            "\n[morvala] end queen val  = 1250\n"
            "\n[morvala] end king val   = 3250\n"
            "\n[morvala] show material diff   = yes\n"
            "\n[morvala] using insuf-drw selected\n"
            "\n[morvala] using book selected\n"
            "\n[morvala] book file = /books/a.bin\n"
            "\ndone. \n\n");
  // The key for 3 megabytes chose the exponent 16, and with all five keep methods switched on it
  // is New that the engine reports.
  EXPECT_TRUE(Contains(out, "\nChoosing default nrTtBits 16\n")) << out;
  EXPECT_TRUE(Contains(out, "\nKeepmethod   : New\n")) << out;
}

TEST_F(Settings, EachKeySetsItsValue) {
  // No case expects this number as a result, so finding it afterwards proves that the key left its
  // target alone. That tells a value of 0 that is ignored, as for time_adjust, from one that is
  // stored without a message, as for pawn_value.
  const int32_t unset = 12345;  // what the target holds before the key is applied
  struct Case {
    const char *key;
    const char *value;
    std::string message;
    int32_t *target;
    int32_t expected;
    // This one starts from its built-in value and not from the marker. For use_resign 5 the switch
    // becomes 1 and the 5 is kept here; for a table size it is hashSizeUnset, which drops to 0
    // only when the size is supported.
    int32_t *second = nullptr;  // a value stored beside the switch
    int32_t secondExpected = 0;
  } cases[] = {
      {"use_bookthinker", "1", "\n[morvala] using bookthinker selected\n", &bookthinker, 1},
      {"use_bookthinker", "0", "", &bookthinker, unset},
      {"use_resign", "5", "\n[morvala] using resign selected\n", &useResign, 1, &useResignValue, 5},
      {"use_resign", "0", "", &useResign, unset, &useResignValue, 0},
      {"use_draw_offer", "2", "\n[morvala] using offer-drw selected\n", &useDrawOffer, 1,
       &useDrawOfferValue, 2},
      {"use_draw_offer", "0", "", &useDrawOffer, unset, &useDrawOfferValue, 0},
      {"use_insuf_draw", "1", "\n[morvala] using insuf-drw selected\n", &useInsufDraw, 1},
      {"use_insuf_draw", "0", "", &useInsufDraw, unset},
      {"time_adjust", "60", "\n[morvala] time adjust  = 60\n", &configuredTimeAdjust, 60},
      {"time_adjust", "70", "\n[morvala] time adjust  = 70 (default)\n", &configuredTimeAdjust, 70},
      {"time_adjust", "0", "", &configuredTimeAdjust, unset},
      {"pawn_value", "100", "\n[morvala] pawn value   = 100\n", &middleValue[0], 100},
      {"pawn_value", "0", "", &middleValue[0], 0},
      {"knight_value", "300", "\n[morvala] knight value = 300\n", &middleValue[1], 300},
      {"bishop_value", "310", "\n[morvala] bishop value = 310\n", &middleValue[2], 310},
      {"rook_value", "500", "\n[morvala] rook value   = 500\n", &middleValue[3], 500},
      {"queen_value", "900", "\n[morvala] queen value  = 900\n", &middleValue[4], 900},
      {"king_value", "-3", "\n[morvala] king value   = -3\n", &middleValue[5], -3},
      {"pawn_value_endgame", "120", "\n[morvala] end pawn val   = 120\n", &endgameValue[0], 120},
      {"knight_value_endgame", "330", "\n[morvala] end knight val = 330\n", &endgameValue[1], 330},
      {"bishop_value_endgame", "340", "\n[morvala] end bishop val = 340\n", &endgameValue[2], 340},
      {"rook_value_endgame", "520", "\n[morvala] end rook val   = 520\n", &endgameValue[3], 520},
      {"queen_value_endgame", "950", "\n[morvala] end queen val  = 950\n", &endgameValue[4], 950},
      {"king_value_endgame", "4000", "\n[morvala] end king val   = 4000\n", &endgameValue[5], 4000},
      {"king_value_endgame", "0", "", &endgameValue[5], 0},
      {"castling_incentive", "25", "\n[morvala] castle bonus = 25\n", &castlingIncentiveValue, 25},
      {"castling_incentive", "0", "", &castlingIncentiveValue, 0},
      {"Use_New", "0", "", &useKeepNew, 0},
      {"Use_New", "1", "\n[morvala] hashtable keep method = new\n", &useKeepNew, 1},
      {"Use_Big1", "1", "\n[morvala] hashtable keep method = big1\n", &useKeepBig1, 1},
      {"Use_BigAll", "1", "\n[morvala] hashtable keep method = bigall\n", &useKeepBigAll, 1},
      {"Use_Deep", "1", "\n[morvala] hashtable keep method = deep\n", &useKeepDeep, 1},
      {"Use_Old", "1", "\n[morvala] hashtable keep method = old\n", &useKeepOld, 1},
      {"Use_Old", "0", "", &useKeepOld, 0},
      {"show_hash_stats", "1", "\n[morvala] show hash stats       = yes\n", &showHashStats, 1},
      {"show_hash_stats", "0", "", &showHashStats, 0},
      {"show_material_dif", "1", "\n[morvala] show material diff   = yes\n", &showMaterialDif, 1},
      {"show_material_dif", "0", "", &showMaterialDif, 0},
      {"use_hashsize", "22", "\n[morvala] using hashsize 22mb selected\n", &requestedTtBits, 20,
       &hashSizeUnset, 0},
      {"use_hashsize", "32", "\n[morvala] using hashsize 32mb selected\n", &requestedTtBits, 19,
       &hashSizeUnset, 0},
      {"use_hashsize", "164", "\n[morvala] using hashsize 164mb selected\n", &requestedTtBits, 23,
       &hashSizeUnset, 0},
      {"use_hashsize", "40",
       "\n[morvala] using hashsize 40mb selected\n[morvala] hash size selected not supported\n"
       "[morvala] using default 32mb hash size\n",
       &requestedTtBits, unset, &hashSizeUnset, 1},
      {"use_hashsize", "0", "", &requestedTtBits, unset, &hashSizeUnset, 1},
      {"use_book", "0", "", &useBook, 0},
      {"use_book", "1", "\n[morvala] using book selected\n", &useBook, 1},
      {"use_book", "7", "\n[morvala] using book selected\n", &useBook, 1},
      {"Pawn_Value", "100", "", &middleValue[0], unset},  // keys are case-sensitive
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    // The reset comes before the marker is stored, since it would overwrite it. It also clears
    // what an earlier case left behind, such as a kept use_resign of 0.
    ResetSettings();
    *c.target = unset;
    EXPECT_EQ(Apply(c.key, c.value), c.message);
    EXPECT_EQ(*c.target, c.expected);
    if (c.second) {
      EXPECT_EQ(*c.second, c.secondExpected);
    }
  }
}

TEST_F(Settings, ResetPutsEverySettingBackToItsBuiltInValue) {
  // The test means something only if it starts from the built-in values: every name reported after
  // the file has been read is then the work of the file.
  EXPECT_EQ(NotBuiltIn(), "");
  // A file that moves every setting off its built-in value, the kept switch values included.
  ReadText(
      "* use_bookthinker 1 * use_resign 5 * resign_score 50 * resign_count 4 * time_adjust 70\n"
      "* pawn_value 150 * knight_value 410 * bishop_value 420 * rook_value 610\n"
      "* queen_value 1210 * king_value 3300 * pawn_value_endgame 170\n"
      "* knight_value_endgame 450 * bishop_value_endgame 470 * rook_value_endgame 650\n"
      "* queen_value_endgame 1250 * king_value_endgame 3250 * castling_incentive 90\n"
      "* use_draw_offer 2 * use_insuf_draw 1 * Use_New 0 * Use_Big1 1 * Use_BigAll 1\n"
      "* Use_Deep 1 * Use_Old 1 * show_hash_stats 1 * show_material_dif 1 * use_hashsize 82\n"
      "* use_book 0 * book_file /books/a.bin\n");
  // The expected text holds the name of every row, so a row that the file failed to move is
  // missing from the other side. This is why the file gives use_resign 5 and use_draw_offer 2: a 1
  // would leave the kept values as they are built in.
  std::string every;
  for (const BuiltIn &b : builtIns) every += std::string(b.name) + " ";
  EXPECT_EQ(NotBuiltIn(), every);
  // The book's name is text and has no row in the table, so it is checked separately before and
  // after the reset.
  EXPECT_STREQ(bookFile, "/books/a.bin");
  ResetSettings();
  EXPECT_EQ(NotBuiltIn(), "");
  EXPECT_STREQ(bookFile, "");
}

TEST_F(Settings, BookFileKeepsItsTextAndAnnouncesIt) {
  // The file reads one word; ApplyKey (the options) takes blanks inside the name too.
  EXPECT_EQ(Apply("book_file", "/my books/b.bin"), "\n[morvala] book file = /my books/b.bin\n");
  EXPECT_STREQ(bookFile, "/my books/b.bin");
  // The words after the name are comment, and the new name must replace the one applied just
  // before, since nothing is reset in between.
  std::string out = ReadText("* book_file /books/a.bin   the file of my book\n");
  EXPECT_TRUE(Contains(out, "\n[morvala] book file = /books/a.bin\n")) << out;
  EXPECT_STREQ(bookFile, "/books/a.bin");
}

TEST_F(Settings, ResignScoreAndCountDependOnTheKeptUseResign) {
  // The kept switch value is built in as 1, so a score is accepted even when the file never
  // mentions use_resign. After use_resign 0 a score is ignored, while a count is still stored,
  // only without a message. In the last case 50 is stored as 500, the switch goes off, and the 70
  // that follows changes nothing.
  struct Case {
    const char *name;
    std::string file;
    std::string messages;
    // The score is stored as a positive number, ten times the value in the file, and only
    // announced as negative: 900 in the file is 9000 here and -9000 in the message.
    int32_t score;
    int32_t count;
  } cases[] = {
      {"score 90 is the default: -900", "* resign_score 90\n", "\n[morvala] resign score = -900 (default)\n", 900, 3},
      {"score 900: -9000", "* resign_score 900\n", "\n[morvala] resign score = -9000\n", 9000, 3},
      {"count 2", "* resign_count 2\n", "\n[morvala] resign count = 2\n", 900, 2},
      {"count 3 is the default", "* resign_count 3\n", "\n[morvala] resign count = 3 (default)\n",
       900, 3},
      {"count 0 is applied silently", "* resign_count 0\n", "", 900, 0},
      {"switched off first", "* use_resign 0\n* resign_score 50\n* resign_count 2\n", "", 900, 2},
      {"switched on again", "* use_resign 0\n* use_resign 1\n* resign_score 50\n",
       "\n[morvala] using resign selected\n\n[morvala] resign score = -500\n", 500, 3},
      {"switched off after", "* resign_score 50\n* use_resign 0\n* resign_score 70\n",
       "\n[morvala] resign score = -500\n", 500, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    std::string path;
    std::string out = ReadText(c.file, &path);
    EXPECT_EQ(out, Found(path) + c.messages + done);
    EXPECT_EQ(resignScore, c.score);
    EXPECT_EQ(resignCount, c.count);
  }
}

TEST_F(Settings, TheReaderFindsKeysAfterStarsOnly) {
  // After a star the next word is the key and the one after it the value, wherever the lines
  // break. An unknown key uses up its value too, and a key that the end of the file leaves without
  // a value is not applied. Everything else up to the next star is passed over.
  struct Case {
    const char *name;
    std::string file;
    std::string messages;
    // Because -1 stands for unchanged, a case cannot expect a negative value here; the checks
    // below turn it into the built-in 140 for the pawn and 400 for the knight.
    int32_t pawn;  // the middle-game pawn value afterwards (-1: unchanged)
    int32_t knight;
  } cases[] = {
      {"comments only", "pawn_value 100\nknight_value 300\n# no stars here\n", "", -1, -1},
      {"empty file", "", "", -1, -1},
      {"key and value on the next line", "a star at the end *\npawn_value 120\n",
       "\n[morvala] pawn value   = 120\n", 120, -1},
      {"key and value on separate lines", "*\n\npawn_value\n\n  130 rest\n",
       "\n[morvala] pawn value   = 130\n", 130, -1},
      {"a key twice: the later wins", "* pawn_value 100 * pawn_value 110\n",
       "\n[morvala] pawn value   = 100\n\n[morvala] pawn value   = 110\n", 110, -1},
      {"unknown keys are skipped with their value", "* pawn_worth 100 * knight_value 300\n",
       "\n[morvala] knight value = 300\n", -1, 300},
      {"a value that is not a number is 0", "* pawn_value lots\n", "", 0, -1},
      {"digits up to the first other character", "* pawn_value +125abc\n",
       "\n[morvala] pawn value   = 125\n", 125, -1},
      {"a star without a value at the end", "* knight_value 300\n* pawn_value",
       "\n[morvala] knight value = 300\n", -1, 300},
      {"a star at the very end", "* knight_value 300 *", "\n[morvala] knight value = 300\n", -1,
       300},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    std::string path;
    std::string out = ReadText(c.file, &path);
    EXPECT_EQ(out, Found(path) + c.messages + done);
    EXPECT_EQ(middleValue[0], c.pawn < 0 ? 140 : c.pawn);
    EXPECT_EQ(middleValue[1], c.knight < 0 ? 400 : c.knight);
  }
  // Comments change nothing at all, and neither does a missing file.
  ResetSettings();
  // The keys are real ones, but no star stands before them. The check that follows covers every
  // setting, where the cases above look at two piece values.
  ReadText("just words, pawn_value 1, use_resign 1\n");
  EXPECT_EQ(NotBuiltIn(), "");
  // ReadText would create the file, so the reader is called directly on a path that does not
  // exist.
  testing::internal::CaptureStdout();
  ReadSettings("/nonexistent/morvala.ini");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nNo /nonexistent/morvala.ini file found - setting internal default values.\n\n");
  EXPECT_EQ(NotBuiltIn(), "");
}

TEST_F(Settings, OversizeKeysAndValuesAreSkipped) {
  // 3996 zeros and three digits make 3999 characters, the longest value the cases below show being
  // read, and its number is still 123. One more digit in front makes 4000, and the value is
  // skipped.
  const std::string digits3999 = std::string(3996, '0') + "123";
  struct Case {
    const char *name;
    std::string file;
    std::string messages;
    int32_t pawn;  // -1: unchanged
  } cases[] = {
      {"a key of 200 characters", "* " + std::string(200, 'k') + " 100\n* knight_value 300\n",
       "\n[morvala] knight value = 300\n", -1},
      {"a known key lengthened past 119 characters",
       "* pawn_value" + std::string(120, '_') + " 100\n* knight_value 300\n",
       "\n[morvala] knight value = 300\n", -1},
      {"a value of 5000 characters",
       "* pawn_value " + std::string(5000, '7') + "\n* knight_value 300\n",
       "\n[morvala] knight value = 300\n", -1},
      {"a value of 4000 characters", "* pawn_value 1" + digits3999 + "\n* knight_value 300\n",
       "\n[morvala] knight value = 300\n", -1},
      {"a value of 3999 characters", "* pawn_value " + digits3999 + "\n* knight_value 300\n",
       "\n[morvala] pawn value   = 123\n\n[morvala] knight value = 300\n", 123},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    std::string path;
    std::string out = ReadText(c.file, &path);
    EXPECT_EQ(out, Found(path) + c.messages + done);
    EXPECT_EQ(middleValue[0], c.pawn < 0 ? 140 : c.pawn);
    // A good key follows the oversize one in each file. Its value shows that the reader passed the
    // whole long word and found the next star, instead of losing its place.
    EXPECT_EQ(middleValue[1], 300);
  }
}

// Of a settings file beyond MAX_SETTINGS_BYTES only that much is read, and one line says so: a
// key after it is not applied, one before it is.
TEST_F(Settings, ReadsAtMostTheFirstMegabyteOfTheFile) {
  const std::string before = "* knight_value 300\n";
  // The first key and the filler together fill the limit exactly, so the star of the pawn key is
  // the first character beyond it. The filler contains no star and therefore counts as comment.
  const std::string filler((size_t)MAX_SETTINGS_BYTES - before.size(), '#');
  std::string path;
  std::string out = ReadText(before + filler + "* pawn_value 100\n", &path);
  // The line about the limit comes before the announcement of the knight value, although that key
  // stands at the very start of the file.
  EXPECT_EQ(out, Found(path) + "[morvala] only the first 1048576 bytes of " + path + " are read\n" +
                     "\n[morvala] knight value = 300\n" + done);
  EXPECT_EQ(middleValue[1], 300);
  EXPECT_EQ(middleValue[0], 140);
  // Without this the knight value of the first reading would still be in force during the second
  // one.
  ResetSettings();
  // "* pawn_value 1" ends at the limit: the value is what stands before it.
  out = ReadText(before + filler.substr(14) + "* pawn_value 100\n", &path);
  // The filler was cut by 14 characters, the length of the key up to and including the first
  // digit. The two zeros of 100 therefore lie beyond the limit, and the value read is 1.
  EXPECT_TRUE(Contains(out, "\n[morvala] pawn value   = 1\n")) << out;
  EXPECT_EQ(middleValue[0], 1);
}

TEST_F(Settings, HashSizeChoosesTheTableAndLocksOutMemory) {
  // A supported size in the file wins over both the switch and the memory command: with 32
  // megabytes the exponent stays 19 although memory 3 is sent twice. An unsupported size locks
  // nothing, so memory 3 and memory 20 give 16 and 20, and the switch for 12 megabytes keeps its
  // 18.
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string ini;
    std::string input;
    // One exponent for each new game in the input, in order, so a table that is not allocated
    // again also fails the comparison.
    std::vector<int> bits;
    // Whether the three lines about the refused 40 megabytes must appear; the other cases check
    // that they do not.
    bool unsupported;
  } cases[] = {
      {"32 megabytes",
       {},
       "* use_hashsize 32\n",
       "memory 3\nnew\nmemory 3\nnew\n",
       {19, 19},
       false},
      {"3 megabytes", {}, "* use_hashsize 3\n", "new\n", {16}, false},
      {"82 megabytes", {}, "* use_hashsize 82\n", "new\n", {22}, false},
      {"over a switch", {"-hash-3"}, "* use_hashsize 22\n", "new\n", {20}, false},
      {"40 megabytes is not supported",
       {},
       "* use_hashsize 40\n",
       "memory 3\nnew\nmemory 20\nnew\n",
       {16, 20},
       true},
      {"not supported after a switch", {"-hash-12"}, "* use_hashsize 40\n", "new\n", {18}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = RunEngineWithSettings("xboard\n" + c.input, c.ini, c.args);
    EXPECT_EQ(AllocatedTableBits(out), c.bits) << out;
    EXPECT_EQ(Contains(out,
                       "\n[morvala] using hashsize 40mb selected\n"
                       "[morvala] hash size selected not supported\n"
                       "[morvala] using default 32mb hash size\n"),
              c.unsupported)
        << out;
  }
}

namespace {

// The exponent the settings and switches have chosen, 0 while no size is chosen.
int32_t ChosenBits() { return hashSizeUnset ? 0 : requestedTtBits; }

// Runs the start-up switch handling on the program name and `arguments`.
void HandleSwitches(std::vector<std::string> arguments) {
  std::string program = "morvala";
  std::vector<char *> argv = {program.data()};
  // The pointers lead into the program name and the strings of the by-value parameter, which live
  // until this function returns. No null pointer closes the list, so the handler has to go by the
  // count.
  for (std::string &a : arguments) argv.push_back(a.data());
  HandleArguments((int)argv.size(), argv.data());
}

}  // namespace

TEST_F(Settings, SwitchesAndTheHashSizeKeyAcceptTheSameSizes) {
  // The switches also set the exponent of the table in use. It is put back at the end, so that
  // later tests in this process find it as it was.
  uint8_t savedBits = nrTtBits;
  std::vector<int> accepted;
  // The range starts below zero and ends well above the largest supported size, so negative
  // numbers, zero and every gap between the sizes are tried both ways.
  for (int megabytes = -3; megabytes <= 300; megabytes++) {
    SCOPED_TRACE(megabytes);
    std::string size = std::to_string(megabytes);
    ResetSettings();
    Apply("use_hashsize", size.c_str());
    int32_t byKey = ChosenBits();
    // The size chosen by the key must be forgotten first, or a switch that did nothing would seem
    // to agree with it.
    ResetSettings();
    HandleSwitches({"-hash-" + size});
    EXPECT_EQ(ChosenBits(), byKey);
    // A refused size has no exponent to compare with, so nrTtBits is looked at only for an
    // accepted one.
    if (byKey) {
      accepted.push_back(megabytes);
      EXPECT_EQ(nrTtBits, byKey);
    }
  }
  // The loop alone would also pass if both ways refused everything, so the list itself is pinned
  // here. A new table size has to be added to it.
  EXPECT_EQ(accepted, (std::vector<int>{3, 6, 12, 22, 32, 82, 164}));
  // A switch is spelled exactly; near misses are ignored like any other argument.
  static const char *const nearMisses[] = {"-hash-03", "-hash-+3", "-hash- 3", "-hash-3 ",
                                           "-hash-3.0", "-hash-",  "-hash-0x3", "-hash-3-",
                                           "-hash-99999999999999999999"};
  // Several of these would pass if the number were read the way DecimalValue reads it, which skips
  // blanks, takes a plus sign and stops at the first other character.
  for (const char *argument : nearMisses) {
    ResetSettings();
    HandleSwitches({argument});
    EXPECT_EQ(ChosenBits(), 0) << argument;
  }
  nrTtBits = savedBits;
}

TEST_F(Settings, TimeAdjustReachesEveryNewGame) {
  // Game initialisation copies the configured adjustment; the clock commands then add to the
  // game's copy only.
  int32_t savedAdjust = timeAdjust, savedLevel = levelMoves, savedOtim = otimUnits;
  std::string dir = MakeTempDir();
  WriteFile(dir, "morvala.ini", "* time_adjust 100\n");
  // The settings file is named without a folder below, so the process has to stand in the
  // temporary directory while the game is initialised. The old directory is kept here for the way
  // back.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // The seed must be in the environment before KeySeed is called, so that both initialisations
  // start from the same fixed one.
  setenv("MORVALA_KEY_SEED", "0", 1);
  testing::internal::CaptureStdout();
  InitialiseGame(KeySeed(), "morvala.ini");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(timeAdjust, 100);
  levelMoves = 40;
  SetOpponentClock(30000);
  SetBudgetFromClock(30000, 0);
  // With the configured 100 in force the budget of 30000 milliseconds comes to 9000.
  EXPECT_EQ(timeBudgetMs, 30000 * 180 / 600);
  SetBudgetFromClock(18000, 40);
  // The second clock command has raised the game's copy from 100 to 110, while the configured
  // value below must still be 100.
  EXPECT_EQ(timeAdjust, 110);
  EXPECT_EQ(configuredTimeAdjust, 100);
  // The new game has to drop the 10 that the clock added and start from the configured value
  // again. Its output is captured only to keep it out of the test log.
  testing::internal::CaptureStdout();
  InitialiseGame(KeySeed(), "morvala.ini");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(timeAdjust, 100);
  unsetenv("MORVALA_KEY_SEED");
  // The way back comes before the remaining check and the restored clock values, so that later
  // tests run in the directory they expect.
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_TRUE(Contains(out, "\n[morvala] time adjust  = 100\n")) << out;
  timeAdjust = savedAdjust;
  levelMoves = savedLevel;
  otimUnits = savedOtim;
}

namespace {

// Sends `text` to the engine and reads until `marker` arrives; returns the output that came
// with it ("" when the text could not be sent).
std::string Exchange(InteractiveEngine &engine, const std::string &text,
                     const std::string &marker) {
  // The engine's output keeps growing over the session, so the search starts where this exchange
  // begins and cannot be satisfied by an earlier answer.
  size_t start = engine.output.size();
  if (!SendToEngine(engine, text)) return "";
  // The result of the wait is not looked at here: if the marker never comes, the caller gets what
  // did arrive, and its own comparison fails on it.
  ReadEngineUntil(engine, marker, start);
  return engine.output.substr(start);
}

}  // namespace

TEST_F(Settings, EveryNewGameReadsTheFileAgain) {
  std::string dir = MakeTempDir();
  WriteFile(dir, "morvala.ini", "* pawn_value 100\n");
  InteractiveEngine engine;
  ASSERT_TRUE(StartInteractiveEngine(engine, {}, dir));
  // The answer to the ping shows that the engine has dealt with the new game before it. Only then
  // may the file be replaced, or the game could read the wrong one.
  std::string first = Exchange(engine, "xboard\nnew\nping 1\n", "pong 1\n");
  // The second file no longer has the pawn key, so an announcement left over from the first file
  // would show up in the comparison.
  WriteFile(dir, "morvala.ini", "* knight_value 300\n");
  std::string second = Exchange(engine, "new\nping 2\n", "pong 2\n");
  // With the file gone the engine must fall back to the built-in values and say so, instead of
  // keeping the knight value it read last.
  EXPECT_EQ(unlink((dir + "/morvala.ini").c_str()), 0);
  std::string third = Exchange(engine, "new\nping 3\n", "pong 3\n");
  FinishEngine(engine);
  EXPECT_EQ(
      SettingsPart(first),
      "\nmorvala.ini found. Loading values....   \n\n\n[morvala] pawn value   = 100\n\ndone. \n\n");
  EXPECT_EQ(SettingsPart(second),
            "\nmorvala.ini found. Loading values....   \n\n"
            "\n[morvala] knight value = 300\n\ndone. \n\n");
  EXPECT_EQ(SettingsPart(third),
            "\nNo morvala.ini file found - setting internal default values.\n\n");
}

// The decimal reader every number of the engine goes through: blanks, a sign and digits, held at
// the bounds of 64 bits however many digits follow; the end marks the first character after
// the digits, or the text itself when there are none.
TEST(DecimalValue, ReadsSignAndDigitsAndHoldsTheBoundsOfSixtyFourBits) {
  // Blanks before the number are skipped and counted: two blanks, the sign and two digits make 5.
  // A blank between the sign and the digit means there is no number, so the end goes back to the
  // start of the text. A number held at its bound still uses up all its digits.
  struct Case {
    const char *text;
    int64_t value;
    size_t used;  // characters up to the end
  } cases[] = {
      {"42", 42, 2},
      {"  +17 moves", 17, 5},
      {"\t-5x", -5, 3},
      {"9223372036854775807", INT64_MAX, 19},
      {"9223372036854775808", INT64_MAX, 19},
      {"99999999999999999999999999", INT64_MAX, 26},
      {"-9223372036854775808", INT64_MIN, 20},
      {"-99999999999999999999999999", INT64_MIN, 27},
      {"4294967396", 4294967396LL, 10},
      {"", 0, 0},
      {"abc", 0, 0},
      {" - 5", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const char *end = nullptr;
    EXPECT_EQ(DecimalValue(c.text, &end), c.value);
    EXPECT_EQ((size_t)(end - c.text), c.used);
    // The same text read as a setting is held at the bounds of 32 bits. 4294967396 is 2^32 + 100,
    // so merely dropping the upper bits would give a plausible 100 instead of INT32_MAX.
    EXPECT_EQ(SettingValue(c.text), c.value < INT32_MIN ? INT32_MIN : c.value > INT32_MAX ? INT32_MAX : c.value);
  }
}

// Something named morvala.ini, or named as the book, that is no regular file is answered at
// once with one line, and the engine goes on with the built-in values or without a book: a FIFO
// (which would make the reader wait for a writer for ever), a directory, a link to /dev/zero
// (which never ends) and a link to itself (which cannot be opened; a permission would not do,
// since the tests may run as root), in either protocol.
TEST(UnusualFiles, SettingsFileAndBookThatAreNoRegularFileGetOneLineAtOnce) {
  // The reason is the part of the engine's line that differs. The first three can be looked at and
  // are found to be no regular file; the link to itself cannot be followed, so the line carries
  // the system's own error text.
  struct Kind {
    const char *name, *reason;
    // Makes the unusual file under the given name and returns whether that worked. The lambdas
    // capture nothing, which is what lets them be stored as plain function pointers.
    bool (*make)(const std::string &dir, const std::string &file);
  } kinds[] = {
      {"a FIFO", "not a regular file",
       [](const std::string &dir, const std::string &file) { return mkfifo((dir + "/" + file).c_str(), 0644) == 0; }},
      {"a directory", "not a regular file",
       [](const std::string &dir, const std::string &file) { return mkdir((dir + "/" + file).c_str(), 0755) == 0; }},
      {"a link to /dev/zero", "not a regular file",
       [](const std::string &dir, const std::string &file) {
         // The link is followed, so it is the character device behind it that is judged and not
         // the link.
         return symlink("/dev/zero", (dir + "/" + file).c_str()) == 0;
       }},
      {"a link to itself", "Too many levels of symbolic links",
       [](const std::string &dir, const std::string &file) {
         // The target is the bare file name, which is looked up in the link's own directory and so
         // leads straight back to the link.
         return symlink(file.c_str(), (dir + "/" + file).c_str()) == 0;
       }},
  };
  // What the file stands for: its name, how xboard (a settings file) and UCI (an option) choose
  // it, the line it gets (%s for the reason) and how often xboard prints it ("protover" and
  // "new" both read the settings file; a book that stays the same is opened once).
  struct Use {
    const char *name, *file, *ini, *uciLines, *line;
    int xboardCount;
  } uses[] = {
      {"settings", "morvala.ini", "", "", "morvala.ini cannot be read: %s - setting internal default values.", 2},
      {"book", "book.bin", "* book_file book.bin\n", "setoption name Book File value book.bin\n",
       "Error (book): book.bin: %s; playing without a book", 1},
  };
  for (const Kind &kind : kinds) {
    for (const Use &use : uses) {
      // Four kinds, two uses and two protocols make 16 sessions, each with a new engine and a
      // directory of its own.
      for (bool uci : {false, true}) {
        SCOPED_TRACE(std::string(kind.name) + " as the " + use.name + (uci ? " under UCI" : " under xboard"));
        std::string dir = MakeTempDir();
        ASSERT_TRUE(kind.make(dir, use.file));
        // Only the book under xboard needs a settings file to name it. For the other use
        // morvala.ini is the unusual file itself, and writing to it could block on the FIFO just
        // as reading would.
        if (*use.ini && !uci) WriteFile(dir, "morvala.ini", use.ini);
        char line[160];
        // The text of the use serves as the format, so it must contain exactly one %s and no other
        // percent sign.
        snprintf(line, sizeof line, use.line, kind.reason);
        InteractiveEngine engine;
        ASSERT_TRUE(StartInteractiveEngine(engine, {}, dir));
        // The closing ping or isready is answered after the commands before it, so its answer
        // shows that the engine got past the unusual file.
        SendToEngine(engine, uci ? "uci\n" + std::string(use.uciLines) + "isready\n" : "xboard\nprotover 2\nnew\nping 1\n");
        // The wait is limited to 20 seconds, so an engine stuck on the FIFO or reading zeros
        // without end fails the test instead of holding it up.
        EXPECT_TRUE(ReadEngineUntil(engine, uci ? "\nreadyok\n" : "\npong 1\n", 0, 20000)) << engine.output;
        SendToEngine(engine, "quit\n");
        // The engine must also end normally with status 0, so a crash after the answer is caught
        // too.
        EXPECT_EQ(FinishEngine(engine, 20000), 0);
        // Under UCI the same line comes once, behind the prefix that marks it as information.
        // Under xboard it stands alone, and the settings line comes twice because two of the
        // commands read the file.
        EXPECT_EQ(CountLines(engine.output, (uci ? "info string " : "") + std::string(line)), uci ? 1 : use.xboardCount)
            << engine.output;
      }
    }
  }
}
