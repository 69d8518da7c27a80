// The small rules the pin pass, the generators and the legality tests share: who is an enemy,
// what a pin allows, the first piece on a line of the square sets, the attack test through a
// given occupancy, the special ranks and the castling conditions. Private to the move code of
// the board.
#pragma once

// includes
#include <cstdint>

#include "board/attacks.h"
#include "board/bitboards.h"
#include "board/board.h"

// constants
// Line slots of diagonalSteps and orthogonalSteps, entry by entry.
static constexpr int diagonalSlots[4] = {LineSlot(17), LineSlot(15), LineSlot(-15), LineSlot(-17)};
static constexpr int orthogonalSlots[4] = {LineSlot(16), LineSlot(-16), LineSlot(1), LineSlot(-1)};

// types
// The line slot of each line step, by step + 17 (for the pin directions).
struct StepSlots {
  int8_t slot[35];
  constexpr StepSlots() : slot() {
    for (int i = 0; i < LINE_SLOTS; i++) slot[lineSlotSteps[i] + 17] = (int8_t)i;
  }
};
static constexpr StepSlots stepSlots;

// The bit, in one direction order, of the line from square index a to square index t (a1 = 0,
// h8 = 63), 0 when they share no line; and the line slot of each direction in that order.
struct LineOrder {
  uint8_t bit[64][64];
  int slot[8];
  constexpr LineOrder(const int16_t (&steps)[8]) : bit(), slot() {
    for (int j = 0; j < 8; j++) slot[j] = LineSlot(steps[j]);
    for (int a = 0; a < 64; a++) {
      for (int t = 0; t < 64; t++) {
        int df = t % 8 - a % 8, dr = t / 8 - a / 8;
        if (a == t || (df != 0 && dr != 0 && df != dr && df != -dr)) continue;
        int step = (dr > 0 ? 16 : dr < 0 ? -16 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
        for (int j = 0; j < 8; j++)
          if (steps[j] == step) bit[a][t] = (uint8_t)(1u << j);
      }
    }
  }
};

// operations
// True when a cell holds a piece of the other colour than `side`.
static inline bool IsEnemy(uint8_t cell, int side) {
  return cell != 0 && cell != OFF_BOARD && (cell & 1) != side;
}

// True when a piece with pin direction `pin` (0: not pinned) may move along `step`.
static inline bool AllowedByPin(int pin, int step) { return pin == 0 || pin == step || pin == -step; }

// The occupied squares of both colours.
static inline uint64_t Occupied() { return colourBits[0] | colourBits[1]; }

// The nearest member of a non-empty set on one line from a square, as a one-bit set.
static inline uint64_t NearestBit(uint64_t set, int slot) {
  return slot < 4 ? set & (0 - set) : 1ull << (63 - __builtin_clzll(set));
}

// The first piece beyond s in a line slot when it belongs to `pieces`, else 0.
static inline Square FirstOnLineIn(Square s, int slot, uint64_t pieces, uint64_t occupied) {
  uint64_t line = lineBits[s][slot];
  if (!(line & pieces)) return 0;
  uint64_t first = NearestBit(line & occupied, slot);
  return (first & pieces) ? bitSquare[__builtin_ctzll(first)] : 0;
}

// The directions (bits in the order's numbering) from s of the lines that hold one of `pieces`.
static inline unsigned LinesHolding(const LineOrder &order, Square s, uint64_t pieces) {
  const uint8_t *row = order.bit[__builtin_ctzll(squareBit[s])];
  unsigned directions = 0;
  for (; pieces; pieces &= pieces - 1) directions |= row[__builtin_ctzll(pieces)];
  return directions;
}

// True when a piece of colour c attacks square s, with `occupied` as the squares that block a
// line (a piece left out of it is seen through). Only the sliders that stand on a line through s
// are looked at, each with the squares between it and s.
static inline bool IsAttackedThrough(Square s, int c, uint64_t occupied) {
  if ((pawnAttackerBits[c][s] & PiecesOf(c, PAWN)) || (knightBits[s] & PiecesOf(c, KNIGHT)) ||
      (kingBits[s] & PiecesOf(c, KING)))
    return true;
  uint64_t sliders = (diagonalBits[s] & (PiecesOf(c, BISHOP) | PiecesOf(c, QUEEN))) |
                     (orthogonalBits[s] & (PiecesOf(c, ROOK) | PiecesOf(c, QUEEN)));
  if (!sliders) return false;
  const uint64_t *between = betweenBits[__builtin_ctzll(squareBit[s])];
  for (; sliders; sliders &= sliders - 1)
    if (!(between[__builtin_ctzll(sliders)] & occupied)) return true;
  return false;
}

// True when a pawn of colour s on square a moves to the last rank with its next step, and when
// it stands where it can capture en passant.
static inline bool OnPromotionRank(Square a, int s) { return (a >> 4) == (s ? 8 : 3); }
static inline bool OnEnPassantRank(Square a, int s) { return (a >> 4) == (s ? 6 : 5); }

// The square the pawn of colour s on a captures to in direction i (0 or 1), or 0 when that
// square is off the board or the pawn's pin forbids the direction.
static inline Square PawnCaptureTarget(Square a, int i, int pin, int s) {
  return AllowedByPin(pin, pawnCaptureSteps[s][i]) ? (Square)pawnCaptures[s][a][i] : 0;
}

// True when the en-passant capture from `from` to `to` by colour s leaves its king covered: the
// one pin the pin table cannot hold, checked only when king and pawn share the capture rank.
static inline bool EnPassantKeepsKingCovered(Square from, Square to, int s) {
  return !(OnEnPassantRank(kingSquare[s], s) && OnEnPassantRank(from, s) &&
           EnPassantExposesKing(from, pawnPushes[s ^ 1][to][0]));
}

// True when colour s may castle with castling `index` (0..3, as the rights): the right is held,
// every square between king, rook and their destinations is empty but for those two, and no
// square the king crosses or lands on is attacked with the rook off the board (a rook beside
// the king may hide a line onto the king's destination). The caller tests for check.
static inline bool CanCastle(int s, int index) {
  if (!(castlingRights[gamePly] & (1u << index))) return false;
  uint64_t occupied = Occupied();
  if (occupied & castlingPlan.mustBeEmpty[index]) return false;
  occupied ^= squareBit[castlingPlan.rookFrom[index]];
  for (uint64_t path = castlingPlan.kingPath[index]; path; path &= path - 1)
    if (IsAttackedThrough(bitSquare[__builtin_ctzll(path)], s ^ 1, occupied)) return false;
  return true;
}

static inline bool CanCastleShort(int s) { return CanCastle(s, s ? 0 : 2); }
static inline bool CanCastleLong(int s) { return CanCastle(s, s ? 1 : 3); }

// The squares a pinned piece on a may move to: the line from its king k through a, to the edge.
static inline uint64_t PinLine(Square k, Square a) { return lineBits[k][stepSlots.slot[pinDirection[a] + 17]]; }

// The set one rank forward for colour s.
static inline uint64_t Forward(uint64_t set, int s) { return s ? set << 8 : set >> 8; }

// The squares the pawns of colour s in `pawns` attack towards the a-file and towards the h-file.
static inline uint64_t PawnAttacksWest(uint64_t pawns, int s) {
  return s ? (pawns & ~FILE_A_BITS) << 7 : (pawns & ~FILE_A_BITS) >> 9;
}

static inline uint64_t PawnAttacksEast(uint64_t pawns, int s) {
  return s ? (pawns & ~FILE_H_BITS) << 9 : (pawns & ~FILE_H_BITS) >> 7;
}
