// Attacks on the position as it stands: the pin-and-check pass of the side to move, the attack
// test of a square, and the en-passant capture that uncovers the king along its rank.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// global state
extern thread_local constinit uint64_t pinnedBits;  // the squares the last pin pass gave a direction

// operations
void ComputePinsAndChecks();
bool IsAttacked(Square square, int colour);
bool EnPassantExposesKing(Square from, Square victim);
