// Square sets of 64 bits kept beside the cells: one set per piece code and one per colour. Bit
// i is the square of file i % 8 and rank i / 8 (a1 = 0, h8 = 63), so every step that raises the
// cell number (+1, +15, +16, +17) also raises the bit number. The generators use them to skip
// lines and pieces that cannot matter and to find the first piece on a line with one scan.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// constants
// Line directions by slot: the four that raise the cell number first.
constexpr int LINE_SLOTS = 8;
constexpr int16_t lineSlotSteps[LINE_SLOTS] = {17, 16, 15, 1, -1, -15, -16, -17};
// The squares of the a-file and of the h-file.
constexpr uint64_t FILE_A_BITS = 0x0101010101010101ull;
constexpr uint64_t FILE_H_BITS = FILE_A_BITS << 7;

// global state
extern thread_local constinit uint64_t pieceBits[128];                    // by piece code (only the twelve pieces used)
extern thread_local constinit uint64_t colourBits[2];
extern uint64_t squareBit[SQUARE_TABLE];              // 0 for cells off the board
extern Square bitSquare[64];
extern uint64_t lineBits[SQUARE_TABLE][LINE_SLOTS];   // squares beyond a square in one direction
extern uint64_t rayBits[64][LINE_SLOTS];              // the same by bit number
extern uint64_t diagonalBits[SQUARE_TABLE];           // the four diagonal lines together
extern uint64_t orthogonalBits[SQUARE_TABLE];
extern uint64_t knightBits[SQUARE_TABLE];
extern uint64_t kingBits[SQUARE_TABLE];
extern uint64_t pawnAttackerBits[2][SQUARE_TABLE];    // squares from which a pawn of a colour attacks
extern uint64_t betweenBits[64][64];  // by bit number: the squares strictly between two squares of
                                      // one line, 0 when they share none

// operations
void BuildBitTables();
bool BitsMatchBoard();

// The squares of one rank (1 to 8).
constexpr uint64_t RankBits(int rank) { return 0xFFull << (8 * (rank - 1)); }

constexpr int LineSlot(int step) {
  for (int i = 0; i < LINE_SLOTS; i++)
    if (lineSlotSteps[i] == step) return i;
  return -1;
}

// The pieces of one kind and colour. The colour is the code's low bit, so stepping the array by
// the colour first (rather than or-ing it into the kind) lets every load of that colour take the
// kind's offset as a fixed displacement.
inline uint64_t PiecesOf(int colour, uint8_t kind) { return (pieceBits + colour)[kind]; }

inline void TogglePieceBits(uint8_t piece, uint64_t bits) {
  pieceBits[piece] ^= bits;
  colourBits[piece & 1] ^= bits;
}
