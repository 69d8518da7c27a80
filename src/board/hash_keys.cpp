// The key generator (the POSIX 48-bit linear congruential sequence, kept in three 16-bit
// words), the key tables and the uniqueness check.
#include "board/hash_keys.h"

#include <cstdio>
#include <initializer_list>

#include "board/board.h"

HashKey pawnHashTable[2][SQUARE_TABLE];
HashKey knightHashTable[2][SQUARE_TABLE];
HashKey bishopHashTable[2][SQUARE_TABLE];
HashKey rookHashTable[2][SQUARE_TABLE];
HashKey queenHashTable[2][SQUARE_TABLE];
HashKey kingHashTable[2][SQUARE_TABLE];
HashKey enPassantHashTable[9];
HashKey castlingHashTable[2][2];
HashKey movedHash;
HashKey *pieceKeys[128];
KeySlot keySlots[NR_HASH_KEYS];

// The drawing order, file by file and within a file rank by rank: the twelve piece keys of a
// square (pawn White, pawn Black, knight White, ... king Black), then the file's en-passant
// key; after the files the side-to-move key and the castling keys White short, White long,
// Black short, Black long. Slot 0 is the White pawn on a1, slot 11 the Black king on a1,
// slot 12 the White pawn on a2, slot 96 the en-passant key of file a and slot 97 the White
// pawn on b1; the eight files fill slots 0 to 775.
constexpr int FIRST_CASTLING_SLOT = NR_HASH_KEYS - 4;

// Generator state x, multiplier a and addend c, low word first.
static uint16_t randomX[3];
static uint16_t randomA[3];
static uint16_t randomC;

static uint32_t DrawKeyHalf();
static void DrawKey(HashKey &key);
static KeySlot Slot(HashKey &key, const char *table, const char *colour, const char *index);
static void ListKeySlots();
static bool IsUnique(const HashKey &key);
static void ReportIfNotUnique(const KeySlot &slot);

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

// One key slot: the key and its name in the report, the index text at most two characters.
static KeySlot Slot(HashKey &key, const char *table, const char *colour, const char *index) {
  KeySlot slot = {&key, table, colour, {}};
  snprintf(slot.index, sizeof slot.index, "%s", index);
  return slot;
}

// Lists every key in drawing order, with its name for the uniqueness report.
static void ListKeySlots() {
  static HashKey(*const tables[6])[SQUARE_TABLE] = {pawnHashTable, knightHashTable, bishopHashTable,
                                                    rookHashTable, queenHashTable,  kingHashTable};
  static const char *const names[6] = {"pawnHashTable", "knightHashTable", "bishopHashTable",
                                       "rookHashTable", "queenHashTable",  "kingHashTable"};
  int n = 0;
  for (int file = 1; file <= 8; file++) {
    for (int rank = 1; rank <= 8; rank++) {
      Square square = MakeSquare(file, rank);
      const char where[3] = {(char)('a' + file - 1), (char)('0' + rank), '\0'};
      for (int type = 0; type < 6; type++) {
        keySlots[n++] = Slot(tables[type][WHITE][square], names[type], "White", where);
        keySlots[n++] = Slot(tables[type][BLACK][square], names[type], "Black", where);
      }
    }
    const char letter[2] = {(char)('A' + file - 1), '\0'};
    keySlots[n++] = Slot(enPassantHashTable[file], "enPassantHashTable", nullptr, letter);
  }
  keySlots[n++] = Slot(movedHash, "movedHash", nullptr, "");
  for (int colour : {WHITE, BLACK}) {
    const char *name = colour == WHITE ? "White" : "Black";
    keySlots[n++] = Slot(castlingHashTable[colour][0], "castlingHashTable", name, "0");
    keySlots[n++] = Slot(castlingHashTable[colour][1], "castlingHashTable", name, "1");
  }
}

// Seeds the generator with the given calendar seconds and draws every key in drawing order,
// then links the key tables to the piece codes.
void DrawKeys(uint32_t seconds) {
  SeedRandom(seconds);
  ListKeySlots();
  for (KeySlot &slot : keySlots) DrawKey(*slot.key);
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

// Whether a key is non-zero and equal to no other key.
static bool IsUnique(const HashKey &key) {
  if (key.low == 0 && key.high == 0) return false;
  int count = 0;
  for (const KeySlot &slot : keySlots) count += IsSameKey(*slot.key, key);
  return count == 1;
}

// Reports a slot's key when it is zero or equal to another key.
static void ReportIfNotUnique(const KeySlot &slot) {
  if (IsUnique(*slot.key)) return;
  printf("ERROR: %s", slot.table);
  if (slot.colour) printf("[ %s ]", slot.colour);
  if (slot.index[0]) printf("[ %s ]", slot.index);
  printf(" not unique\n");
}

// Reports every key that is zero or equal to another key, in drawing order except that the
// castling keys go short before long (White short, Black short, White long, Black long);
// nothing is redrawn. Expects the slots that DrawKeys lists.
void CheckKeys() {
  for (int n = 0; n < FIRST_CASTLING_SLOT; n++) ReportIfNotUnique(keySlots[n]);
  for (int k : {0, 2, 1, 3}) ReportIfNotUnique(keySlots[FIRST_CASTLING_SLOT + k]);
}
