// The source piece-square data as listed, rank 1 first; order of the tables: pawn middle, pawn
// end, knight, bishop middle, bishop end, rook middle, rook end, queen middle, queen end, king
// middle, king end.
#pragma once

// includes
#include <cstdint>

// global state
extern const int16_t sourceRanks[11][8][8];
