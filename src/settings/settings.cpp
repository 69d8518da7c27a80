// The settings reader: any text is a comment except a '*' followed by a key and its value.
// Every value set is announced on standard output.
#include "settings/settings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t bookthinker;
int32_t useResignValue = 1;
int32_t useResign;
int32_t resignScore = 900;
int32_t resignCount = 3;
int32_t configuredTimeAdjust = 60;
int32_t middleValue[6] = {140, 400, 400, 600, 1200, 3200};
int32_t endgameValue[6] = {160, 440, 460, 640, 1200, 3200};
int32_t castlingIncentiveValue = 80;
int32_t useDrawOfferValue = 1;
int32_t useDrawOffer;
int32_t useInsufDraw;
int32_t useKeepNew = 1, useKeepBig1, useKeepBigAll, useKeepDeep, useKeepOld;
int32_t showHashStats;
int32_t showMaterialDif;
int32_t requestedTtBits;
int32_t hashSizeUnset = 1;

const char *const knownKeys[NR_KNOWN_KEYS] = {
    "use_bookthinker", "use_resign", "pawn_value", "knight_value", "bishop_value",
    "rook_value", "queen_value", "king_value", "Use_New", "Use_Big1", "Use_BigAll",
    "Use_Deep", "Use_Old", "show_hash_stats", "castling_incentive", "use_draw_offer",
    "use_hashsize", "time_adjust", "resign_count", "resign_score", "pawn_value_endgame",
    "knight_value_endgame", "bishop_value_endgame", "rook_value_endgame",
    "queen_value_endgame", "king_value_endgame", "show_material_dif", "use_insuf_draw"};

static bool ReadWord(FILE *file, char *word, int maximum, bool *tooLong);

// The decimal conversion of a value: leading blanks, an optional sign, digits up to the first
// other character; no digits give 0, and values beyond 32 bits are held at the nearest bound.
int32_t SettingValue(const char *text) {
  long long v = 0;
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > (long long)INT_MAX + 1) v = (long long)INT_MAX + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return (int32_t)v;
}

// The table-size exponent of the supported sizes in megabytes, or 0 for any other size.
int HashBitsForSize(int megabytes) {
  switch (megabytes) {
    case 3: return 16;
    case 6: return 17;
    case 12: return 18;
    case 22: return 20;
    case 32: return 19;
    case 82: return 22;
    case 164: return 23;
    default: return 0;
  }
}

// A value held inside [low, high], so that the arithmetic it enters stays defined.
static int32_t Clamp(int32_t v, int32_t low, int32_t high) {
  return v < low ? low : v > high ? high : v;
}

static void ValueLine(const char *format, int32_t v) {
  if (v) printf(format, v);
}

// Applies one key with its value text; unknown keys, and known keys without a value (null),
// change nothing.
void ApplyKey(const char *key, const char *value) {
  if (!value) return;
  int32_t v = SettingValue(value);
  static const char *const middleKeys[6] = {"pawn_value", "knight_value", "bishop_value",
                                            "rook_value", "queen_value", "king_value"};
  static const char *const middleLines[6] = {
      "\n[morvala] pawn value   = %d\n", "\n[morvala] knight value = %d\n",
      "\n[morvala] bishop value = %d\n", "\n[morvala] rook value   = %d\n",
      "\n[morvala] queen value  = %d\n", "\n[morvala] king value   = %d\n"};
  static const char *const endKeys[6] = {"pawn_value_endgame", "knight_value_endgame",
                                         "bishop_value_endgame", "rook_value_endgame",
                                         "queen_value_endgame", "king_value_endgame"};
  static const char *const endLines[6] = {
      "\n[morvala] end pawn val   = %d\n", "\n[morvala] end knight val = %d\n",
      "\n[morvala] end bishop val = %d\n", "\n[morvala] end rook val   = %d\n",
      "\n[morvala] end queen val  = %d\n", "\n[morvala] end king val   = %d\n"};
  if (!strcmp(key, "use_bookthinker")) {
    if (v) {
      bookthinker = 1;
      printf("\n[morvala] using bookthinker selected\n");
    }
  } else if (!strcmp(key, "use_resign")) {
    useResignValue = v;
    if (v) {
      useResign = 1;
      printf("\n[morvala] using resign selected\n");
    }
  } else if (!strcmp(key, "resign_score")) {
    v = Clamp(v, -1600, 1600);  // ten times it stays within the search's scores
    if (v && useResignValue) {
      resignScore = v * 10;
      printf("\n[morvala] resign score = -%d", v);
      printf(v == 900 ? " (default)\n" : "\n");
    }
  } else if (!strcmp(key, "resign_count")) {
    resignCount = v;
    if (v && useResignValue) {
      printf("\n[morvala] resign count = %d", v);
      printf(v == 3 ? " (default)\n" : "\n");
    }
  } else if (!strcmp(key, "time_adjust")) {
    v = Clamp(v, -1000, 1000);
    if (v) {
      configuredTimeAdjust = v;
      printf("\n[morvala] time adjust  = %d", v);
      printf(v == 70 ? " (default)\n" : "\n");
    }
  } else if (!strcmp(key, "castling_incentive")) {
    castlingIncentiveValue = v = Clamp(v, -16000, 16000);
    ValueLine("\n[morvala] castle bonus = %d\n", v);
  } else if (!strcmp(key, "use_draw_offer")) {
    useDrawOfferValue = v;
    if (v) {
      useDrawOffer = 1;
      printf("\n[morvala] using offer-drw selected\n");
    }
  } else if (!strcmp(key, "use_insuf_draw")) {
    if (v) {
      useInsufDraw = 1;
      printf("\n[morvala] using insuf-drw selected\n");
    }
  } else if (!strcmp(key, "use_hashsize")) {
    if (v) {
      printf("\n[morvala] using hashsize %dmb selected\n", v);
      int bits = HashBitsForSize(v);
      if (bits) {
        requestedTtBits = bits;
        hashSizeUnset = 0;
      } else {
        printf("[morvala] hash size selected not supported\n");
        printf("[morvala] using default 32mb hash size\n");
      }
    }
  } else if (!strcmp(key, "Use_New")) {
    useKeepNew = v;
    ValueLine("\n[morvala] hashtable keep method = new\n", v);
  } else if (!strcmp(key, "Use_Big1")) {
    useKeepBig1 = v;
    ValueLine("\n[morvala] hashtable keep method = big1\n", v);
  } else if (!strcmp(key, "Use_BigAll")) {
    useKeepBigAll = v;
    ValueLine("\n[morvala] hashtable keep method = bigall\n", v);
  } else if (!strcmp(key, "Use_Deep")) {
    useKeepDeep = v;
    ValueLine("\n[morvala] hashtable keep method = deep\n", v);
  } else if (!strcmp(key, "Use_Old")) {
    useKeepOld = v;
    ValueLine("\n[morvala] hashtable keep method = old\n", v);
  } else if (!strcmp(key, "show_hash_stats")) {
    showHashStats = v;
    if (v) printf("\n[morvala] show hash stats       = yes\n");
  } else if (!strcmp(key, "show_material_dif")) {
    showMaterialDif = v;
    if (v) printf("\n[morvala] show material diff   = yes\n");
  } else {
    v = Clamp(v, -16000, 16000);  // doubled, or with half a pawn added, a value still fits 16 bits
    for (int i = 0; i < 6; i++) {
      if (!strcmp(key, middleKeys[i])) {
        middleValue[i] = v;
        ValueLine(middleLines[i], v);
        return;
      }
      if (!strcmp(key, endKeys[i])) {
        endgameValue[i] = v;
        ValueLine(endLines[i], v);
        return;
      }
    }
  }
}

// Reads one blank-separated word of at most `maximum` characters. A longer word is read to
// its end and reported through tooLong; false at the end of the file before any word.
static bool ReadWord(FILE *file, char *word, int maximum, bool *tooLong) {
  int c;
  do {
    c = fgetc(file);
  } while (c != EOF && isspace(c));
  if (c == EOF) return false;
  int n = 0;
  *tooLong = false;
  while (c != EOF && !isspace(c)) {
    if (n < maximum)
      word[n++] = (char)c;
    else
      *tooLong = true;
    c = fgetc(file);
  }
  word[n] = 0;
  return true;
}

// Reads the settings file: every '*' is followed by a key and its value; unknown keys and
// words too long to be a setting are skipped.
void ReadSettings(const char *fileName) {
  FILE *file = fopen(fileName, "r");
  if (!file) {
    printf("\nNo %s file found - setting internal default values.\n\n", fileName);
    return;
  }
  printf("\n%s found. Loading values....   \n\n", fileName);
  static char key[MAX_KEY_LENGTH + 1];
  static char value[MAX_VALUE_LENGTH + 1];
  bool given[NR_KNOWN_KEYS] = {};
  int c;
  while ((c = fgetc(file)) != EOF) {
    if (c != '*') continue;
    bool keyTooLong = false, valueTooLong = false;
    if (!ReadWord(file, key, MAX_KEY_LENGTH, &keyTooLong)) break;
    if (!ReadWord(file, value, MAX_VALUE_LENGTH, &valueTooLong)) break;
    if (keyTooLong || valueTooLong) continue;
    for (int i = 0; i < NR_KNOWN_KEYS; i++) {
      if (!strcmp(key, knownKeys[i])) {
        ApplyKey(key, value);
        given[i] = true;
        break;
      }
    }
  }
  printf("\ndone. \n\n");
  for (int i = 0; i < NR_KNOWN_KEYS; i++)
    if (!given[i]) ApplyKey(knownKeys[i], nullptr);
  fclose(file);
}
