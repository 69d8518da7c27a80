// The options of the interface's settings dialog: the table of what each one shows and sets, the
// "feature option" lines that offer them, and the "option NAME=VALUE" command. An option hands
// its value to the settings key of the same meaning, so it announces itself as the file does;
// the settings file, read at every "new", overrides an option whose key it sets.
#include "shell/options.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"
#include "shell/shell.h"
#include "tables/transposition.h"

// How the dialog shows an option.
enum OptionKind {
  OPTION_CHECK,  // a box: 1 checked, 0 not
  OPTION_SPIN    // a number between a least and a largest value
};

// One option: its name in the dialog and in the "option" command, its kind and range, the
// settings key its value goes to, and the value it shows, divided by `shownScale`. Unchecking a
// check puts that value to 0 as well, because the file's 0 never switches a switch off.
// Example: "option Resign score=50" hands "50" to resign_score, which stores 500, and the
// dialog shows 500 / 10 = 50 again.
struct EngineOption {
  const char *name;
  OptionKind kind;
  int32_t minimum, maximum;
  const char *key;    // null for the table size, which follows the "memory" command's sizes
  int32_t *value;     // null for the table size
  int32_t shownScale;
};

static const EngineOption engineOptions[] = {
    {"Table size in MB", OPTION_SPIN, 1, 164, nullptr, nullptr, 1},
    {"Resign", OPTION_CHECK, 0, 1, "use_resign", &useResign, 1},
    {"Resign score", OPTION_SPIN, 1, 999, "resign_score", &resignScore, 10},
    {"Offer draws", OPTION_CHECK, 0, 1, "use_draw_offer", &useDrawOffer, 1},
    {"Claim draw by insufficient material", OPTION_CHECK, 0, 1, "use_insuf_draw", &useInsufDraw, 1},
    {"Show statistics", OPTION_CHECK, 0, 1, "show_hash_stats", &showHashStats, 1},
};

// A size in megabytes of the "memory" command below `below` (and above the row before) with
// the table-size exponent it chooses. 17 MB, below 18, still chooses 2^18 entries.
struct MemoryRow {
  int below;
  int bits;
};
static const MemoryRow memoryRows[] = {{5, 16},  {10, 17}, {18, 18}, {26, 20},
                                       {50, 19}, {100, 22}, {200, 23}};

static int TableBitsFor(int megabytes);
static int32_t ShownTableSize();
static int32_t ShownValue(const EngineOption &option);
static const EngineOption *FindOption(const char *name, size_t length);
static bool ReadOptionValue(const char *text, const EngineOption &option, int32_t *value);

// The table-size exponent of a size in megabytes as the "memory" command maps it; 0 above 199.
static int TableBitsFor(int megabytes) {
  for (const MemoryRow &row : memoryRows)
    if (megabytes < row.below) return row.bits;
  return 0;
}

// The megabytes shown for the table size asked for: the start-up switch's size of that
// exponent (32 for the built-in 2^19 entries), else the least size that chooses it.
static int32_t ShownTableSize() {
  int bits = requestedTtBits ? requestedTtBits : DEFAULT_TT_BITS;
  const EngineOption &option = engineOptions[0];
  for (int32_t megabytes = option.minimum; megabytes <= option.maximum; megabytes++)
    if (HashBitsForSize(megabytes) == bits) return megabytes;
  for (int32_t megabytes = option.minimum; megabytes <= option.maximum; megabytes++)
    if (TableBitsFor(megabytes) == bits) return megabytes;
  return option.minimum;
}

// The value an option shows now: 0 or 1 for a check, the scaled value for a spin.
static int32_t ShownValue(const EngineOption &option) {
  if (!option.value) return ShownTableSize();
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
  char *end;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (*end || errno || v < option.minimum || v > option.maximum) return false;
  *value = (int32_t)v;
  return true;
}

// Sets an option from an "option NAME=VALUE" line (blanks and a line end may follow). An
// unknown name or a value that is not a number within the option's range gets an error line and
// changes nothing. The table size takes effect at the next "new" and from then on overrides the
// "memory" command; every other option takes effect at once.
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
  // Step 3. The setting.
  if (!option->key) {
    requestedTtBits = TableBitsFor(v);
    hashSizeUnset = 0;
    return;
  }
  ApplyKey(option->key, text);
  if (option->kind == OPTION_CHECK && v == 0) *option->value = 0;
}
