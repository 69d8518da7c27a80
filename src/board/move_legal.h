// Legality without a move list: whether the side to move has any legal move, whether one given
// move is legal, and whether a set-up position can be played from at all.
#pragma once

// includes
#include "board/board.h"

// operations
bool HasNoLegalMove();
bool HasNoLegalMoveWithPinsKnown();
bool IsLegalMove(const Move &move);
const char *PositionFault();
