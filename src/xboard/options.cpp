// The options of the interface's settings dialog: the table of what each one shows and sets, the
// "feature option" lines that offer them with the values in force, and the "option NAME=VALUE"
// command. An option hands its value to the settings key of the same meaning, so it announces
// itself as the file does. A value the user chose outlasts the settings file, which every "new"
// reads again; a value equal to the one in force changes nothing, so the dialog's OK alone
// changes nothing. The table size is xboard's own hash setting ("memory"), no option.
#include "xboard/options.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/game.h"
#include "engine/input.h"
#include "engine/network.h"
#include "engine/opening_book.h"
#include "engine/strength.h"
#include "settings/settings.h"
#include "strong/nnue.h"
#include "strong/skill.h"

// How the dialog shows an option.
enum OptionKind {
  OPTION_CHECK,  // a box: 1 checked, 0 not
  OPTION_SPIN    // a number between a least and a largest value
};

// One option: its name in the dialog and in the "option" command, its kind and range, the
// settings key its value goes to (none for the strength level, which the file does not set),
// and the value it shows, divided by `shownScale`. Unchecking a
// check puts that value to 0 as well, because the file's 0 never switches a switch off.
// Example: "option Resign score=50" hands "50" to resign_score, which stores 500, and the
// dialog shows 500 / 10 = 50 again.
struct EngineOption {
  const char *name;
  OptionKind kind;
  int32_t minimum, maximum;
  const char *key;
  int32_t *value;
  int32_t shownScale;
};

static const EngineOption engineOptions[] = {
    {"Resign", OPTION_CHECK, 0, 1, "use_resign", &useResign, 1},
    {"Resign score", OPTION_SPIN, 1, 999, "resign_score", &resignScore, 10},
    {"Offer draws", OPTION_CHECK, 0, 1, "use_draw_offer", &useDrawOffer, 1},
    {"Claim draw by insufficient material", OPTION_CHECK, 0, 1, "use_insuf_draw", &useInsufDraw, 1},
    {"Show statistics", OPTION_CHECK, 0, 1, "show_hash_stats", &showHashStats, 1},
    {"Own book", OPTION_CHECK, 0, 1, "use_book", &useBook, 1},
    {"UCI_LimitStrength", OPTION_CHECK, 0, 1, nullptr, &limitStrength, 1},
    {"UCI_Elo", OPTION_SPIN, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, nullptr, &strengthElo, 1},
    {"Skill Level", OPTION_SPIN, 0, SKILL_LEVEL_MAX, nullptr, &skillLevel, 1},
};
constexpr int NR_OPTIONS = sizeof engineOptions / sizeof engineOptions[0];

// The file option of the book, which sets book_file.
static const char *const BOOK_FILE_OPTION = "Book file";
// The strong style's network: the switch between it and the hand-written evaluation, and its file.
static const char *const USE_NNUE_OPTION = "Use NNUE";
static const char *const EVAL_FILE_OPTION = "EvalFile";

// The value the user chose for each option, and whether one was chosen since the process began;
// the same for the book file.
static int32_t chosenValue[NR_OPTIONS];
static bool isChosen[NR_OPTIONS];
static char chosenBookFile[MAX_VALUE_LENGTH + 1];
static bool isBookFileChosen;

static int32_t ShownValue(const EngineOption &option);
static const EngineOption *FindOption(const char *name, size_t length);
static bool ReadOptionValue(const char *text, const EngineOption &option, int32_t *value);
static void ApplyOption(const EngineOption &option, int32_t value);
static void ApplyBookFile(const char *file);
static bool SetBookFileOption(const char *text, size_t nameLength, size_t length);
static bool IsOptionName(const char *text, size_t nameLength, const char *name);
static bool SetNetworkOption(const char *text, size_t nameLength, size_t length);

// The value an option shows now: 0 or 1 for a check, the scaled value for a spin.
static int32_t ShownValue(const EngineOption &option) {
  if (option.kind == OPTION_CHECK) return *option.value != 0;
  return *option.value / option.shownScale;
}

// Prints one "feature option" line for every option, with the value it has now.
void PrintOptionFeatures() {
  for (const EngineOption &option : engineOptions) {
    if (option.kind == OPTION_CHECK)
      printf("feature option=\"%s -check %d\"\n", option.name, (int)ShownValue(option));
    else
      printf("feature option=\"%s -spin %d %d %d\"\n", option.name, (int)ShownValue(option),
             (int)option.minimum, (int)option.maximum);
  }
  printf("feature option=\"%s -file %s\"\n", BOOK_FILE_OPTION, BookFileInForce());
  PrintStyleFeature();
  printf("feature option=\"%s -check %d\"\n", USE_NNUE_OPTION, useNnue ? 1 : 0);
  printf("feature option=\"%s -file %s\"\n", EVAL_FILE_OPTION, EvalFileInForce());
}

// The option whose name is the first `length` characters of name, compared exactly; null
// when there is none.
static const EngineOption *FindOption(const char *name, size_t length) {
  for (const EngineOption &option : engineOptions)
    if (strlen(option.name) == length && !strncmp(option.name, name, length)) return &option;
  return nullptr;
}

// Reads a value text that is a decimal number and nothing else, within the option's range.
static bool ReadOptionValue(const char *text, const EngineOption &option, int32_t *value) {
  if (!*text) return false;
  const char *end;
  int64_t v = DecimalValue(text, &end);
  if (end == text || *end || v < option.minimum || v > option.maximum) return false;
  *value = (int32_t)v;
  return true;
}

// Hands an option's value to its settings key, with the key's announcement; an option without
// a key takes the value itself.
static void ApplyOption(const EngineOption &option, int32_t value) {
  if (!option.key) {
    *option.value = value;
    return;
  }
  char text[16];
  snprintf(text, sizeof text, "%d", (int)value);
  ApplyKey(option.key, text);
  if (option.kind == OPTION_CHECK && value == 0) *option.value = 0;
}

// Hands a book file to book_file, with its announcement, unless it is the file in force; ""
// chooses the default book.
static void ApplyBookFile(const char *file) {
  if (*file ? !strcmp(file, BookFileInForce()) : !bookFile[0]) return;
  ApplyKey("book_file", file);
}

// Handles the "NAME=VALUE" text of an option command (`length` characters, the name the first
// `nameLength` of them) when the name is the book file's: the value, blanks inside it kept, is
// the file; an empty one chooses the default book. False for any other name.
static bool SetBookFileOption(const char *text, size_t nameLength, size_t length) {
  if (nameLength != strlen(BOOK_FILE_OPTION) || strncmp(text, BOOK_FILE_OPTION, nameLength)) return false;
  if (length == nameLength) {
    printf("Error (bad option value): %.*s\n", (int)length, text);
    return true;
  }
  snprintf(chosenBookFile, sizeof chosenBookFile, "%.*s", (int)(length - nameLength - 1), text + nameLength + 1);
  isBookFileChosen = true;
  ApplyBookFile(chosenBookFile);
  ApplyBookSettings();
  return true;
}

// True when the first `nameLength` characters of text are the option name `name`.
static bool IsOptionName(const char *text, size_t nameLength, const char *name) {
  return nameLength == strlen(name) && !strncmp(text, name, nameLength);
}

// Handles the "NAME=VALUE" text of an option command (`length` characters, the name the first
// `nameLength` of them) when the name is Use NNUE (0 or 1) or EvalFile (a network file, blanks
// inside it kept); false for any other name. A file that is no network is refused with one
// error line, and the network in use stays.
static bool SetNetworkOption(const char *text, size_t nameLength, size_t length) {
  bool isSwitch = IsOptionName(text, nameLength, USE_NNUE_OPTION);
  if (!isSwitch && !IsOptionName(text, nameLength, EVAL_FILE_OPTION)) return false;
  char value[INPUT_WORD_SIZE] = "";
  if (length > nameLength) snprintf(value, sizeof value, "%.*s", (int)(length - nameLength - 1), text + nameLength + 1);
  if (isSwitch) {
    if (length == nameLength || (strcmp(value, "0") && strcmp(value, "1")))
      printf("Error (bad option value): %.*s\n", (int)length, text);
    else
      useNnue = value[0] == '1';
    return true;
  }
  if (!strcmp(value, EvalFileInForce())) return true;  // the network in force: nothing changes
  char error[NNUE_NAME_SIZE + 256];
  if (!LoadEvalFile(value, error, sizeof error)) printf("Error (bad network file): %s\n", error);
  return true;
}

// Puts back the values the user chose that the settings file, read again, changed, and the
// style chosen on the command line or in the dialog.
void ApplyChosenOptions() {
  for (int i = 0; i < NR_OPTIONS; i++)
    if (isChosen[i] && ShownValue(engineOptions[i]) != chosenValue[i]) ApplyOption(engineOptions[i], chosenValue[i]);
  if (isBookFileChosen) ApplyBookFile(chosenBookFile);
  if (chosenStyle >= 0 && strongPlay != chosenStyle) ApplyKey("strong_play", chosenStyle ? "1" : "0");
}

// Forgets the values the user chose, as at the start of the process.
void ForgetChosenOptions() {
  for (bool &chosen : isChosen) chosen = false;
  isBookFileChosen = false;
  chosenStyle = -1;
}

// Sets an option from an "option NAME=VALUE" line (blanks and a line end may follow) at once,
// and keeps the value over later games. An unknown name or a value that is not a number within
// the option's range gets an error line and changes nothing; the value in force changes
// nothing either, and prints nothing.
void SetOption(const char *line) {
  // Step 1. The name, after the command word and up to '=' or the line end.
  const char *name = line + strspn(line, " \t");
  name += strcspn(name, " \t\r\n");
  name += strspn(name, " \t");
  size_t end = strcspn(name, "\r\n");
  while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\t')) end--;
  size_t nameLength = strcspn(name, "=\r\n");
  if (nameLength > end) nameLength = end;  // no '=': the blanks at the end are no part of the name
  const EngineOption *option = FindOption(name, nameLength);
  if (!option && (SetStyleOption(name, nameLength, end) || SetBookFileOption(name, nameLength, end) ||
                  SetNetworkOption(name, nameLength, end)))
    return;
  if (!option) {
    printf("Error (unknown option): %.*s\n", (int)nameLength, name);
    return;
  }
  // Step 2. The value.
  char text[INPUT_WORD_SIZE] = "";
  int32_t v = 0;
  bool given = nameLength < end;
  if (given) snprintf(text, sizeof text, "%.*s", (int)(end - nameLength - 1), name + nameLength + 1);
  if (!given || !ReadOptionValue(text, *option, &v)) {
    printf("Error (bad option value): %.*s\n", (int)end, name);
    return;
  }
  // Step 3. The setting, unless it is in force already.
  int i = (int)(option - engineOptions);
  chosenValue[i] = v;
  isChosen[i] = true;
  if (v != ShownValue(*option)) ApplyOption(*option, v);
  if (option->value == &useBook) ApplyBookSettings();  // the book opens or closes at once
}

// Prints the "feature option" line of the Style option with the style in force marked.
void PrintStyleFeature() {
  printf("feature option=\"Style -combo %sclassic /// %sstrong\"\n", strongPlay ? "" : "*", strongPlay ? "*" : "");
}

// Handles the "NAME=VALUE" text of an option command (`length` characters, the name the first
// `nameLength` of them): false when the name is not Style; a value other than classic or strong
// gets the error line of a bad value.
bool SetStyleOption(const char *text, size_t nameLength, size_t length) {
  if (nameLength != 5 || strncmp(text, "Style", 5)) return false;
  const char *value = text + nameLength + 1;
  size_t valueLength = length > nameLength ? length - nameLength - 1 : 0;
  // The style in force again (OK in the dialog sends every option) changes and prints nothing.
  if (length > nameLength && valueLength == 7 && !strncmp(value, "classic", 7)) {
    if (strongPlay) ApplyKey("strong_play", "0");
    chosenStyle = 0;
  } else if (length > nameLength && valueLength == 6 && !strncmp(value, "strong", 6)) {
    if (!strongPlay) ApplyKey("strong_play", "1");
    chosenStyle = 1;
  } else {
    printf("Error (bad option value): %.*s\n", (int)length, text);
  }
  return true;
}
