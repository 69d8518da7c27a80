// Attacks on the position as it stands: the pin-and-check pass of the side to move, the attack
// test of a square, and the en-passant capture that uncovers the king along its rank.
#pragma once

// includes
#include "board/board.h"

// operations
void ComputePinsAndChecks();
bool IsAttacked(Square square, int colour);
bool EnPassantExposesKing(Square from, Square victim);
