// Squares of the 16-wide board: the bounds of the cell and per-square tables, the file and rank
// of a square, and its name. a1 is cell 33 (file 1 + 16 * (rank 1 + 1)); h8 is 136, and the
// largest square with a table row is 152, so per-square tables have 153 rows.
#pragma once

// includes
#include <cstdint>

// constants
constexpr int BOARD_CELLS = 192;   // the cells, border rows and columns included
constexpr int SQUARE_TABLE = 153;  // per-square tables are indexed 0..152

// types
typedef uint16_t Square;

// operations
inline int FileOf(Square s) { return s & 15; }
inline int RankOf(Square s) { return s / 16 - 1; }
inline Square MakeSquare(int file, int rank) { return (Square)(file + 16 * (rank + 1)); }

// Writes the name of a board square ("e4") and a NUL into name.
inline void WriteSquareName(Square s, char name[3]) {
  name[0] = (char)('a' + FileOf(s) - 1);
  name[1] = (char)('0' + RankOf(s));
  name[2] = 0;
}
