// The key generator (the POSIX 48-bit linear congruential sequence, kept in three 16-bit
// words), the key tables and the uniqueness check.
#include "board/hash_keys.h"

#include <cstdio>

HashKey pawnHashTable[2][153];
HashKey knightHashTable[2][153];
HashKey bishopHashTable[2][153];
HashKey rookHashTable[2][153];
HashKey queenHashTable[2][153];
HashKey kingHashTable[2][153];
HashKey enPassantHashTable[9];
HashKey castlingHashTable[2][2];
HashKey movedHash;
HashKey *pieceKeys[128];

// Generator state x, multiplier a and addend c, low word first.
static uint16_t randomX[3];
static uint16_t randomA[3];
static uint16_t randomC;

static uint32_t DrawKeyHalf();
static void CheckOne(const HashKey &key, const char *name, const char *colour, const char *where);

// Seeds the generator the way the C library's srand48 does: x = seconds * 65536 + 0x330E.
void SeedRandom(uint32_t seconds) {
  randomX[0] = 0x330E;
  randomX[1] = (uint16_t)(seconds & 0xFFFF);
  randomX[2] = (uint16_t)(seconds >> 16);
  randomA[0] = 0xE66D;
  randomA[1] = 0xDEEC;
  randomA[2] = 0x0005;
  randomC = 11;
}

// Advances x = (a * x + c) mod 2^48 and returns x / 2^48, exact in a double.
double DrawRandom() {
  uint64_t x = (uint64_t)randomX[0] | ((uint64_t)randomX[1] << 16) | ((uint64_t)randomX[2] << 32);
  uint64_t a = (uint64_t)randomA[0] | ((uint64_t)randomA[1] << 16) | ((uint64_t)randomA[2] << 32);
  x = (a * x + randomC) & 0xFFFFFFFFFFFFULL;
  randomX[0] = (uint16_t)x;
  randomX[1] = (uint16_t)(x >> 16);
  randomX[2] = (uint16_t)(x >> 32);
  return (double)x / 281474976710656.0;
}

// Copies the generator's 48-bit state, low word first (tests compare it with the C library's).
void RandomState(uint16_t state[3]) {
  for (int i = 0; i < 3; i++) state[i] = randomX[i];
}

// One half of a key: a draw scaled to 32 bits, drawn again while it comes out 0.
static uint32_t DrawKeyHalf() {
  uint32_t half;
  do {
    half = (uint32_t)(int64_t)(DrawRandom() * 4294967295.0);
  } while (half == 0);
  return half;
}

static void DrawKey(HashKey &key) {
  key.low = DrawKeyHalf();
  key.high = DrawKeyHalf();
}

// Seeds the generator with the given calendar seconds and fills every key table, file by file
// and within a file rank by rank, then the side-to-move and castling keys.
void DrawKeys(uint32_t seconds) {
  HashKey(*tables[6])[153] = {pawnHashTable, knightHashTable, bishopHashTable,
                              rookHashTable, queenHashTable, kingHashTable};
  SeedRandom(seconds);
  for (int file = 1; file <= 8; file++) {
    for (int rank = 1; rank <= 8; rank++) {
      int square = file + 16 * (rank + 1);
      for (int type = 0; type < 6; type++) {
        DrawKey(tables[type][1][square]);  // White
        DrawKey(tables[type][0][square]);  // Black
      }
    }
    DrawKey(enPassantHashTable[file]);
  }
  DrawKey(movedHash);
  DrawKey(castlingHashTable[1][0]);
  DrawKey(castlingHashTable[1][1]);
  DrawKey(castlingHashTable[0][0]);
  DrawKey(castlingHashTable[0][1]);
  for (int code = 0; code < 128; code++) pieceKeys[code] = nullptr;
  static const int codes[12] = {2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65};
  for (int i = 0; i < 12; i++) pieceKeys[codes[i]] = GetHashTable(codes[i]);
}

// Returns the [square] key table of a piece code's type and colour, testing the type bits from
// pawn to king; reports a code without a type bit and returns null.
HashKey *GetHashTable(int piece) {
  int colour = piece & 1;
  if (piece & 2) return pawnHashTable[colour];
  if (piece & 4) return knightHashTable[colour];
  if (piece & 8) return bishopHashTable[colour];
  if (piece & 16) return rookHashTable[colour];
  if (piece & 32) return queenHashTable[colour];
  if (piece & 64) return kingHashTable[colour];
  printf("ERROR: wrong piece %d in GetHashTable\n", piece);
  return nullptr;
}

// All 781 keys, in checking order, for the uniqueness count.
static int CollectKeys(HashKey *out) {
  HashKey(*tables[6])[153] = {pawnHashTable, knightHashTable, bishopHashTable,
                              rookHashTable, queenHashTable, kingHashTable};
  int n = 0;
  for (int file = 1; file <= 8; file++) {
    for (int rank = 1; rank <= 8; rank++) {
      int square = file + 16 * (rank + 1);
      for (int type = 0; type < 6; type++) {
        out[n++] = tables[type][1][square];
        out[n++] = tables[type][0][square];
      }
    }
    out[n++] = enPassantHashTable[file];
  }
  out[n++] = movedHash;
  for (int i = 0; i < 2; i++) {
    out[n++] = castlingHashTable[1][i];
    out[n++] = castlingHashTable[0][i];
  }
  return n;
}

static HashKey allKeys[781];
static int nrAllKeys;

static bool IsUnique(const HashKey &key) {
  if (key.low == 0 && key.high == 0) return false;
  int count = 0;
  for (int i = 0; i < nrAllKeys; i++) count += IsSameKey(allKeys[i], key);
  return count == 1;
}

static void CheckOne(const HashKey &key, const char *name, const char *colour, const char *where) {
  if (IsUnique(key)) return;
  if (colour)
    printf("ERROR: %s[ %s ][ %s ] not unique\n", name, colour, where);
  else
    printf("ERROR: %s[ %s ] not unique\n", name, where);
}

// Reports every key that is zero or equal to another key; nothing is redrawn.
void CheckKeys() {
  static const char *names[6] = {"pawnHashTable", "knightHashTable", "bishopHashTable",
                                 "rookHashTable", "queenHashTable", "kingHashTable"};
  HashKey(*tables[6])[153] = {pawnHashTable, knightHashTable, bishopHashTable,
                              rookHashTable, queenHashTable, kingHashTable};
  nrAllKeys = CollectKeys(allKeys);
  for (int file = 1; file <= 8; file++) {
    for (int rank = 1; rank <= 8; rank++) {
      int square = file + 16 * (rank + 1);
      char where[8];
      snprintf(where, sizeof where, "%c%d", (square & 15) | 0x60, square / 16 - 1);
      for (int type = 0; type < 6; type++) {
        CheckOne(tables[type][1][square], names[type], "White", where);
        CheckOne(tables[type][0][square], names[type], "Black", where);
      }
    }
    char letter[2] = {(char)(file + 64), 0};
    CheckOne(enPassantHashTable[file], "enPassantHashTable", nullptr, letter);
  }
  if (!IsUnique(movedHash)) printf("ERROR: movedHash not unique\n");
  for (int i = 0; i < 2; i++) {
    if (!IsUnique(castlingHashTable[1][i]))
      printf("ERROR: castlingHashTable[ White ][ %d ] not unique\n", i);
    if (!IsUnique(castlingHashTable[0][i]))
      printf("ERROR: castlingHashTable[ Black ][ %d ] not unique\n", i);
  }
}
