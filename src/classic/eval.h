// Piece values and piece-square tables: their source data, the phase, and the per-search
// preparation that the search and the incremental sums read.
#pragma once

// includes
#include <cstdint>

#include "board/squares.h"

// global state
extern int32_t halfPawn;            // pawn_value / 2, taken whenever the values are set
extern int bishopPairBonus;         // bishops are worth halfPawn more while set
extern int pawnValuesDoubled;       // the pawn values have been doubled (once per process)
extern int32_t middlePieceValue[6];  // pawn .. king in the middle game, from the settings
extern int32_t endgamePieceValue[6]; // the same in the endgame
extern int endgameFlag;             // endgame phase; set once, never cleared
extern int16_t pawnTableMiddle[SQUARE_TABLE];
extern int16_t pawnTableEnd[SQUARE_TABLE];
extern int16_t knightTable[SQUARE_TABLE];
extern int16_t bishopTableMiddle[SQUARE_TABLE];
extern int16_t bishopTableEnd[SQUARE_TABLE];
extern int16_t rookTableMiddle[SQUARE_TABLE];
extern int16_t rookTableEnd[SQUARE_TABLE];
extern int16_t queenTableMiddle[SQUARE_TABLE];
extern int16_t queenTableEnd[SQUARE_TABLE];
extern int16_t kingTableMiddle[SQUARE_TABLE];
extern int16_t kingTableEnd[SQUARE_TABLE];

// operations
void InitSourceTables();
void ResetEvalState();
void TakePieceValues();
void SetPieceValues();
void RefreshEvalState(uint8_t engineColour);
void PrepareEvalTables();
void SumPieceSquares();
int16_t *GetEvalTable(int piece, int colour);
void NormaliseEvalTables();
int16_t StaticEvaluation();
