// Principal lines: chains of PathMove nodes owned through a head pointer, and the counter of
// nodes outstanding.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// types
struct PathMove {
  char text[8];     // move text; a leading '.' marks a move found by the quiescence search
  Move move;
  PathMove *next;   // rest of the line, or null
};

// global state
extern uint16_t pathMovesAllocated;

// operations
PathMove *NewPathMove();
PathMove *NewPathMoveFor(const Move &move);
void ReleasePath(PathMove *node);
