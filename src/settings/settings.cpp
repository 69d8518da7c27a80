// The settings reader: any text is a comment except a '*' followed by a key and its value.
// Every value set is announced on standard output.
#include "settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The settings hold no values of their own here: ResetSettings gives them their built-in values
// at the start of every program, from the one list below.
int32_t bookthinker;
int32_t useResignValue;
int32_t useResign;
int32_t resignScore;
int32_t resignCount;
int32_t configuredTimeAdjust;
int32_t middleValue[6];
int32_t endgameValue[6];
int32_t castlingIncentiveValue;
int32_t useDrawOfferValue;
int32_t useDrawOffer;
int32_t useInsufDraw;
int32_t useKeepNew, useKeepBig1, useKeepBigAll, useKeepDeep, useKeepOld;
int32_t showHashStats;
int32_t showMaterialDif;
int32_t requestedTtBits;
int32_t hashSizeUnset;
int32_t strongPlay;
int32_t useBook;
char bookFile[MAX_VALUE_LENGTH + 1];
int32_t strongThreads;

// The built-in value of every setting.
struct BuiltInValue {
  int32_t *value;
  int32_t builtIn;
};
static const BuiltInValue builtInValues[] = {
    {&bookthinker, 0},
    {&useResignValue, 1},
    {&useResign, 0},
    {&resignScore, 900},
    {&resignCount, 3},
    {&configuredTimeAdjust, 60},
    {&middleValue[0], 140},
    {&middleValue[1], 400},
    {&middleValue[2], 400},
    {&middleValue[3], 600},
    {&middleValue[4], 1200},
    {&middleValue[5], 3200},
    {&endgameValue[0], 160},
    {&endgameValue[1], 440},
    {&endgameValue[2], 460},
    {&endgameValue[3], 640},
    {&endgameValue[4], 1200},
    {&endgameValue[5], 3200},
    {&castlingIncentiveValue, 80},
    {&useDrawOfferValue, 1},
    {&useDrawOffer, 0},
    {&useInsufDraw, 0},
    {&useKeepNew, 1},
    {&useKeepBig1, 0},
    {&useKeepBigAll, 0},
    {&useKeepDeep, 0},
    {&useKeepOld, 0},
    {&showHashStats, 0},
    {&showMaterialDif, 0},
    {&requestedTtBits, 0},
    {&hashSizeUnset, 1},
    {&strongPlay, 0},
    {&useBook, 1},
    {&strongThreads, 1},
};

static bool ReadWord(FILE *file, char *word, int maximum, bool *tooLong);
static int NextCharacter(FILE *file);
static FILE *OpenSettingsFile(const char *fileName, const char **why, long *size);

static long bytesLeft;  // what the settings reader may still read of its file

// Puts every setting to its built-in value: the key values, the last values kept for the
// switches, and no table size chosen. Every program calls it first; tests call it to start over.
void ResetSettings() {
  for (const BuiltInValue &row : builtInValues) *row.value = row.builtIn;
  bookFile[0] = 0;
}

// The decimal number at the start of a text: leading blanks, an optional sign, digits up to the
// first other character. A number beyond 64 bits is held at the nearest bound instead of
// wrapping; no digits give 0. `end`, when given, receives the first character after the digits
// (the text itself when there are none).
int64_t DecimalValue(const char *text, const char **end) {
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char *digits = p;
  uint64_t v = 0;
  const uint64_t bound = negative ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
  for (; *p >= '0' && *p <= '9'; p++) {
    unsigned digit = (unsigned)(*p - '0');
    v = v > (bound - digit) / 10 ? bound : v * 10 + digit;
  }
  if (end) *end = p == digits ? text : p;
  if (!negative) return (int64_t)v;
  return v == (uint64_t)INT64_MAX + 1 ? INT64_MIN : -(int64_t)v;
}

// The decimal conversion of a value (DecimalValue), held within 32 bits.
int32_t SettingValue(const char *text) {
  int64_t v = DecimalValue(text, nullptr);
  return (int32_t)(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// A size in megabytes below `below` (and not below the row before) with the table-size exponent
// it chooses. Example: 17 MB, below 18, chooses 2^18 entries (5 MiB), and 18 MB 2^20.
struct MemoryRow {
  int below;
  int bits;
};
static const MemoryRow memoryRows[] = {{5, 16},  {10, 17},  {18, 18}, {26, 20},
                                       {50, 19}, {100, 22}, {200, 23}};

// The sizes in megabytes that the settings file and the start-up switches accept.
static const int acceptedSizes[] = {3, 6, 12, 22, 32, 82, 164};

// The table-size exponent of a size in megabytes below 200, or 0 from 200 on, where the table's
// own entry size decides (TableBitsForMemory).
int MemoryRowBits(int megabytes) {
  for (const MemoryRow &row : memoryRows)
    if (megabytes < row.below) return row.bits;
  return 0;
}

// The table-size exponent of the sizes the settings file and the switches accept, or 0 for any
// other size.
int HashBitsForSize(int megabytes) {
  for (int size : acceptedSizes)
    if (size == megabytes) return MemoryRowBits(megabytes);
  return 0;
}

// How a key applies its value v.
enum KeyRule {
  KEY_VALUE,          // stored as given; announced when not 0
  KEY_NONZERO_VALUE,  // stored and announced only when not 0; 0 keeps the current value
  KEY_SWITCH,         // a value other than 0 switches the target on; 0 never switches it off
  KEY_TABLE_SIZE,     // a size in megabytes that chooses the table-size exponent
  KEY_TEXT            // a text, such as a file name, stored as given and announced
};

// One settings key: its spelling in the file, what it sets and how, and what it announces.
// A gate silences the key while the gate value is 0, and then a KEY_NONZERO_VALUE key stores
// nothing either. Example: after "* use_resign 0" useResignValue is 0, so "* resign_score 50"
// changes nothing and "* resign_count 2" sets the count without a word.
struct SettingKey {
  const char *key;
  KeyRule rule;
  int32_t *target;
  const char *line;         // printf format of the announcement, given v
  int32_t *gate = nullptr;  // the key announces only while this value is not 0
  int32_t *kept = nullptr;  // a switch keeps the last value given here
  int32_t scale = 1;        // the value stored is v * scale
  int32_t defaultMark = 0;  // when not 0, the announcement ends in " (default)" for this v
  int32_t low = INT32_MIN;  // v is held inside [low, high] before it is stored or announced,
  int32_t high = INT32_MAX; // so that the arithmetic it enters stays defined
  char *text = nullptr;     // the text a KEY_TEXT key stores, MAX_VALUE_LENGTH characters at most
};

// Piece values and the castling incentive: doubled, or with half a pawn added, a value still
// fits the 16-bit scores.
constexpr int32_t VALUE_BOUND = 16000;

// Every known key with the rule that applies its value.
static const SettingKey settingKeys[] = {
    {"use_bookthinker", KEY_SWITCH, &bookthinker, "\n[morvala] using bookthinker selected\n"},
    {.key = "use_resign", .rule = KEY_SWITCH, .target = &useResign,
     .line = "\n[morvala] using resign selected\n", .kept = &useResignValue},
    {.key = "pawn_value", .rule = KEY_VALUE, .target = &middleValue[0], .line = "\n[morvala] pawn value   = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "knight_value", .rule = KEY_VALUE, .target = &middleValue[1], .line = "\n[morvala] knight value = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "bishop_value", .rule = KEY_VALUE, .target = &middleValue[2], .line = "\n[morvala] bishop value = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "rook_value", .rule = KEY_VALUE, .target = &middleValue[3], .line = "\n[morvala] rook value   = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "queen_value", .rule = KEY_VALUE, .target = &middleValue[4], .line = "\n[morvala] queen value  = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "king_value", .rule = KEY_VALUE, .target = &middleValue[5], .line = "\n[morvala] king value   = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {"Use_New", KEY_VALUE, &useKeepNew, "\n[morvala] hashtable keep method = new\n"},
    {"Use_Big1", KEY_VALUE, &useKeepBig1, "\n[morvala] hashtable keep method = big1\n"},
    {"Use_BigAll", KEY_VALUE, &useKeepBigAll, "\n[morvala] hashtable keep method = bigall\n"},
    {"Use_Deep", KEY_VALUE, &useKeepDeep, "\n[morvala] hashtable keep method = deep\n"},
    {"Use_Old", KEY_VALUE, &useKeepOld, "\n[morvala] hashtable keep method = old\n"},
    {"show_hash_stats", KEY_VALUE, &showHashStats, "\n[morvala] show hash stats       = yes\n"},
    {.key = "castling_incentive", .rule = KEY_VALUE, .target = &castlingIncentiveValue,
     .line = "\n[morvala] castle bonus = %d\n", .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "use_draw_offer", .rule = KEY_SWITCH, .target = &useDrawOffer,
     .line = "\n[morvala] using offer-drw selected\n", .kept = &useDrawOfferValue},
    {"use_hashsize", KEY_TABLE_SIZE, &requestedTtBits,
     "\n[morvala] using hashsize %dmb selected\n"},
    {.key = "time_adjust", .rule = KEY_NONZERO_VALUE, .target = &configuredTimeAdjust,
     .line = "\n[morvala] time adjust  = %d", .defaultMark = 70, .low = -1000, .high = 1000},
    {.key = "resign_count", .rule = KEY_VALUE, .target = &resignCount,
     .line = "\n[morvala] resign count = %d", .gate = &useResignValue, .defaultMark = 3},
    {.key = "resign_score", .rule = KEY_NONZERO_VALUE, .target = &resignScore,
     .line = "\n[morvala] resign score = -%d", .gate = &useResignValue, .scale = 10,
     .defaultMark = 900, .low = -1600, .high = 1600},  // ten times it stays within the scores
    {.key = "pawn_value_endgame", .rule = KEY_VALUE, .target = &endgameValue[0], .line = "\n[morvala] end pawn val   = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "knight_value_endgame", .rule = KEY_VALUE, .target = &endgameValue[1], .line = "\n[morvala] end knight val = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "bishop_value_endgame", .rule = KEY_VALUE, .target = &endgameValue[2], .line = "\n[morvala] end bishop val = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "rook_value_endgame", .rule = KEY_VALUE, .target = &endgameValue[3], .line = "\n[morvala] end rook val   = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "queen_value_endgame", .rule = KEY_VALUE, .target = &endgameValue[4], .line = "\n[morvala] end queen val  = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {.key = "king_value_endgame", .rule = KEY_VALUE, .target = &endgameValue[5], .line = "\n[morvala] end king val   = %d\n",
     .low = -VALUE_BOUND, .high = VALUE_BOUND},
    {"show_material_dif", KEY_VALUE, &showMaterialDif, "\n[morvala] show material diff   = yes\n"},
    {"use_insuf_draw", KEY_SWITCH, &useInsufDraw, "\n[morvala] using insuf-drw selected\n"},
    {.key = "strong_play", .rule = KEY_VALUE, .target = &strongPlay, .line = "\n[morvala] strong style selected\n",
     .low = 0, .high = 1},
    {.key = "use_book", .rule = KEY_VALUE, .target = &useBook, .line = "\n[morvala] using book selected\n",
     .low = 0, .high = 1},
    {.key = "book_file", .rule = KEY_TEXT, .target = nullptr, .line = "\n[morvala] book file = %s\n",
     .text = bookFile},
    {.key = "strong_threads", .rule = KEY_VALUE, .target = &strongThreads,
     .line = "\n[morvala] strong style threads = %d\n", .low = 1, .high = MAX_THREADS_SETTING},
};
static_assert(sizeof settingKeys / sizeof settingKeys[0] == NR_KNOWN_KEYS);

// The row of a key, compared case-sensitively, or null for an unknown key.
static const SettingKey *FindKey(const char *key) {
  for (const SettingKey &row : settingKeys)
    if (!strcmp(key, row.key)) return &row;
  return nullptr;
}

// Prints a row's announcement of v, with the default mark where the row has one.
static void Announce(const SettingKey &row, int32_t v) {
  printf(row.line, v);
  if (row.defaultMark) printf(v == row.defaultMark ? " (default)\n" : "\n");
}

// Applies one key with its value text; unknown keys, and known keys without a value (null),
// change nothing.
void ApplyKey(const char *key, const char *value) {
  const SettingKey *row = FindKey(key);
  if (!row || !value) return;
  if (row->rule == KEY_TEXT) {
    snprintf(row->text, MAX_VALUE_LENGTH + 1, "%s", value);
    printf(row->line, row->text);
    return;
  }
  int32_t v = SettingValue(value);
  if (v < row->low) v = row->low;
  if (v > row->high) v = row->high;
  bool open = !row->gate || *row->gate;
  switch (row->rule) {
    case KEY_VALUE:
      *row->target = v;
      if (v && open) Announce(*row, v);
      break;
    case KEY_NONZERO_VALUE:
      if (!v || !open) break;
      *row->target = v * row->scale;
      Announce(*row, *row->target);  // the value in force: a scaled key shows its score
      break;
    case KEY_SWITCH:
      if (row->kept) *row->kept = v;
      if (!v) break;
      *row->target = 1;
      Announce(*row, v);
      break;
    case KEY_TEXT:  // stored above
      break;
    case KEY_TABLE_SIZE:
      if (!v) break;
      Announce(*row, v);
      if (int bits = HashBitsForSize(v)) {
        *row->target = bits;
        hashSizeUnset = 0;
      } else {
        printf("[morvala] hash size selected not supported\n");
        printf("[morvala] using default 32mb hash size\n");
      }
      break;
  }
}

// Reads one blank-separated word of at most `maximum` characters. A longer word is read to
// its end and reported through tooLong; false at the end of the file before any word.
static bool ReadWord(FILE *file, char *word, int maximum, bool *tooLong) {
  int c;
  do {
    c = NextCharacter(file);
  } while (c != EOF && isspace(c));
  if (c == EOF) return false;
  int n = 0;
  *tooLong = false;
  while (c != EOF && !isspace(c)) {
    if (n < maximum)
      word[n++] = (char)c;
    else
      *tooLong = true;
    c = NextCharacter(file);
  }
  word[n] = 0;
  return true;
}

// The next character of the settings file, or EOF at its end or at MAX_SETTINGS_BYTES.
static int NextCharacter(FILE *file) {
  if (bytesLeft <= 0) return EOF;
  bytesLeft--;
  return fgetc(file);
}

// Opens the settings file for reading, without waiting for a writer: only a regular file is
// read (a FIFO would block and a device such as /dev/zero never end). Null when it cannot be
// read, with the reason in `why` (null for a file that is not there); otherwise its size in `size`.
static FILE *OpenSettingsFile(const char *fileName, const char **why, long *size) {
  *why = nullptr;
  int fd = open(fileName, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) *why = strerror(errno);
    return nullptr;
  }
  struct stat status;
  FILE *file = nullptr;
  if (fstat(fd, &status) != 0) *why = strerror(errno);
  else if (!S_ISREG(status.st_mode)) *why = "not a regular file";
  else if (!(file = fdopen(fd, "r"))) *why = strerror(errno);
  if (!file) {
    close(fd);
    return nullptr;
  }
  *size = (long)status.st_size;
  return file;
}

// Reads the settings file: every '*' is followed by a key and its value; unknown keys and
// words too long to be a setting are skipped. A file that is missing or cannot be read (a
// directory, a FIFO, a device, no permission) leaves the values as they are and is said in one
// line; of a file beyond MAX_SETTINGS_BYTES only that much is read.
void ReadSettings(const char *fileName) {
  const char *why = nullptr;
  long size = 0;
  FILE *file = OpenSettingsFile(fileName, &why, &size);
  if (!file) {
    if (!why)
      printf("\nNo %s file found - setting internal default values.\n\n", fileName);
    else
      printf("\n%s cannot be read: %s - setting internal default values.\n\n", fileName, why);
    return;
  }
  printf("\n%s found. Loading values....   \n\n", fileName);
  if (size > MAX_SETTINGS_BYTES)
    printf("[morvala] only the first %ld bytes of %s are read\n", MAX_SETTINGS_BYTES, fileName);
  bytesLeft = MAX_SETTINGS_BYTES;
  static char key[MAX_KEY_LENGTH + 1];
  static char value[MAX_VALUE_LENGTH + 1];
  int c;
  while ((c = NextCharacter(file)) != EOF) {
    if (c != '*') continue;
    bool keyTooLong = false, valueTooLong = false;
    if (!ReadWord(file, key, MAX_KEY_LENGTH, &keyTooLong)) break;
    if (!ReadWord(file, value, MAX_VALUE_LENGTH, &valueTooLong)) break;
    if (!keyTooLong && !valueTooLong) ApplyKey(key, value);
  }
  printf("\ndone. \n\n");
  fclose(file);
}
