// The draw rules both styles apply inside a search: the fifty-move rule and repetition.
#pragma once

// constants
constexpr int FIFTY_MOVE_PLIES = 100;  // plies without a capture or pawn move that draw

// operations
int FiftyMoveCount();
bool IsDrawn(int rootPly);
