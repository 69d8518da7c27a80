// Principal lines: chains of PathMove nodes owned through a head pointer, and the counter of
// nodes outstanding.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// types
// A move of a line keeps what its text depends on, the mover and the side to move before the
// move; the text itself is written only when the line is printed.
struct PathMove {
  Move move;
  uint8_t mover;    // piece on the move's square of departure before the move
  uint8_t side;     // side to move before the move
  bool marked;      // found by the quiescence search: its text gets a '.' in front
  PathMove *next;   // rest of the line, or null
};

// global state
extern uint16_t pathMovesAllocated;

// operations
PathMove *NewPathMoveFor(const Move &move);
void SetPathMove(PathMove *node, const Move &move);
void WritePathMoveText(const PathMove *node, char text[8]);
void ReleasePath(PathMove *node);
