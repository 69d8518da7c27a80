// The opening book: the book's own key of the position on the board, computed from the 781 fixed
// numbers of the common ".bin" book format.
#pragma once

// includes
#include <cstdint>

// constants
constexpr int NR_BOOK_KEY_NUMBERS = 781;  // 768 piece-square, 4 castling, 8 en-passant, 1 side

// global state
extern const uint64_t bookKeyNumbers[NR_BOOK_KEY_NUMBERS];  // the format's fixed key numbers

// operations
uint64_t BookKey();
