// Static exchange evaluation and the other facts about a move the strong search asks before
// it makes it: the exchange value on the destination, whether it checks, the piece types.
#pragma once

// includes
#include "board/board.h"

// constants
// Exchange values of pawn .. king.
constexpr int SEE_VALUE[6] = {100, 320, 330, 500, 950, 20000};

// operations
// The type number of a piece code: pawn 0, knight 1, bishop 2, rook 3, queen 4, king 5.
inline int TypeOf(Piece piece) { return __builtin_ctz(piece & ~1u) - 1; }

int StaticExchange(const Move &move);
int QuietMoveExchange(const Move &move);
bool GivesCheck(const Move &move);
bool HasPiecesBesidesPawns(int colour);
bool IsInCheck();
