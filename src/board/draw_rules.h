// The draw rules both styles apply inside a search: the fifty-move rule and repetition.
#pragma once

// constants
constexpr int FIFTY_MOVE_PLIES = 100;  // plies without a capture or pawn move that draw
constexpr int FIFTY_MOVE_NEAR = 90;     // from this count on, a score stored in a table or
                                        // estimated without the count may hide the coming draw

// operations
int FiftyMoveCount();
bool IsDrawn(int rootPly);
