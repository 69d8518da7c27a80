// The values a position adds up as pieces come and go: material, piece-square tables and the
// capture and castling terms. The evaluation fills them; placement and make/unmake read them.
#pragma once

// includes
#include <cstdint>

#include "board/squares.h"

// global state
extern int16_t pieceValue[128];          // material value by piece code
extern int16_t evalTable[2][6][SQUARE_TABLE];     // [colour][pawn..king][square], rebuilt per search
extern int16_t *pieceSquares[128];       // evalTable row by piece code, null for non-pieces
extern int32_t captureBonus;             // taken from the victim's side at every capture
extern int32_t castlingIncentive;        // added for short castling, half for long castling

// operations
void LinkPieceSquareRows();
