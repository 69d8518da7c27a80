// The squares pieces attack, as sets of 64 bits (a1 = bit 0), for the strong style's evaluation
// and exchange evaluation: slider reach through an occupancy, and the steppers' fixed sets.
#pragma once

// includes
#include <cstdint>

#include "board/bitboards.h"
#include "board/board.h"

// operations
// The squares along one line through bit b, both ways (`up` raises the bit number, `down`
// lowers it), up to and including the first occupied square each way. The nearest blocker below
// is isolated by its top bit; subtracting it from the blockers above clears everything above the
// nearest blocker above, so the xor keeps the squares between the two blockers.
inline uint64_t LineAttacks(int b, int up, int down, uint64_t occupied) {
  uint64_t above = rayBits[b][up], below = rayBits[b][down];
  uint64_t upper = above & occupied;
  uint64_t nearestBelow = 0x8000000000000000ull >> __builtin_clzll((below & occupied) | 1);
  return (above | below) & (upper ^ (upper - nearestBelow));
}

// A bishop's squares from bit b: the lines of slots 17/-17 and 15/-15.
inline uint64_t BishopAttacks(int b, uint64_t occupied) {
  return LineAttacks(b, 0, 7, occupied) | LineAttacks(b, 2, 5, occupied);
}

// A rook's squares from bit b: the lines of slots 16/-16 and 1/-1.
inline uint64_t RookAttacks(int b, uint64_t occupied) {
  return LineAttacks(b, 1, 6, occupied) | LineAttacks(b, 3, 4, occupied);
}

inline uint64_t KnightAttacks(int b) { return knightBits[bitSquare[b]]; }
inline uint64_t KingAttacks(int b) { return kingBits[bitSquare[b]]; }

// The squares the pawns in `pawns` of `colour` attack.
inline uint64_t PawnAttacks(uint64_t pawns, int colour) {
  uint64_t west = pawns & ~FILE_A_BITS, east = pawns & ~FILE_H_BITS;
  return colour == WHITE ? (west << 7) | (east << 9) : (west >> 9) | (east >> 7);
}

// Every piece of either colour that attacks bit b, sliders seen through `occupied`.
inline uint64_t AttackersOf(int b, uint64_t occupied) {
  Square s = bitSquare[b];
  uint64_t diagonal = pieceBits[BISHOP | WHITE] | pieceBits[BISHOP] | pieceBits[QUEEN | WHITE] | pieceBits[QUEEN];
  uint64_t straight = pieceBits[ROOK | WHITE] | pieceBits[ROOK] | pieceBits[QUEEN | WHITE] | pieceBits[QUEEN];
  return (pawnAttackerBits[WHITE][s] & pieceBits[PAWN | WHITE]) | (pawnAttackerBits[BLACK][s] & pieceBits[PAWN]) |
         (knightBits[s] & (pieceBits[KNIGHT | WHITE] | pieceBits[KNIGHT])) |
         (kingBits[s] & (pieceBits[KING | WHITE] | pieceBits[KING])) | (BishopAttacks(b, occupied) & diagonal) |
         (RookAttacks(b, occupied) & straight);
}

// The bit number of a board square.
inline int BitOf(Square s) { return __builtin_ctzll(squareBit[s]); }
