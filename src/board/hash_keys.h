// Zobrist keys of the position: the 48-bit generator that draws them, the key tables and their
// uniqueness check.
#pragma once

// includes
#include <cstdint>

#include "board/squares.h"

// constants
constexpr int NR_HASH_KEYS = 781;  // 12 piece keys on 64 squares, 8 files, the side, 4 castlings

// types
struct HashKey {
  uint32_t low;   // the table index is taken from this half
  uint32_t high;
};

// One key in the drawing order, with the name the uniqueness report gives it: table, then the
// colour and index in brackets where it has them ("pawnHashTable[ White ][ e4 ]",
// "enPassantHashTable[ C ]", "movedHash", "castlingHashTable[ Black ][ 1 ]").
struct KeySlot {
  HashKey *key;
  const char *table;
  const char *colour;  // "White" or "Black"; null for the en-passant and side-to-move keys
  char index[3];       // square, file letter or castling side; empty for the side-to-move key
};

// global state
extern HashKey pawnHashTable[2][SQUARE_TABLE];     // [colour][square]; only board squares hold keys
extern HashKey knightHashTable[2][SQUARE_TABLE];
extern HashKey bishopHashTable[2][SQUARE_TABLE];
extern HashKey rookHashTable[2][SQUARE_TABLE];
extern HashKey queenHashTable[2][SQUARE_TABLE];
extern HashKey kingHashTable[2][SQUARE_TABLE];
extern HashKey enPassantHashTable[9];     // [file 1..8]
extern HashKey castlingHashTable[2][2];   // [colour][0 short, 1 long]
extern HashKey movedHash;                 // toggled by every move
extern HashKey *pieceKeys[128];           // key table by piece code, null for non-pieces
extern KeySlot keySlots[NR_HASH_KEYS];    // every key in drawing order, listed by DrawKeys

// operations
inline void XorKey(HashKey &k, const HashKey &x) {
  k.low ^= x.low;
  k.high ^= x.high;
}
inline bool IsSameKey(const HashKey &a, const HashKey &b) {
  return a.low == b.low && a.high == b.high;
}

void SeedRandom(uint32_t seconds);
double DrawRandom();
void RandomState(uint16_t state[3]);
void DrawKeys(uint32_t seconds);
void CheckKeys();
HashKey *GetHashTable(int piece);
