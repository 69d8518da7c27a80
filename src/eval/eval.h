// Piece values and piece-square tables: their source data, the phase, and the per-search
// preparation that the search and the incremental sums read.
#pragma once

// includes
#include <cstdint>

// global state
extern int32_t halfPawn;            // pawn_value / 2, taken whenever the values are set
extern int bishopPairBonus;         // bishops are worth halfPawn more while set
extern int pawnValuesDoubled;       // the pawn values have been doubled (once per process)
extern int endgameFlag;             // endgame phase; set once, never cleared
extern int16_t pawnTableMiddle[153];
extern int16_t pawnTableEnd[153];
extern int16_t knightTable[153];
extern int16_t bishopTableMiddle[153];
extern int16_t bishopTableEnd[153];
extern int16_t rookTableMiddle[153];
extern int16_t rookTableEnd[153];
extern int16_t queenTableMiddle[153];
extern int16_t queenTableEnd[153];
extern int16_t kingTableMiddle[153];
extern int16_t kingTableEnd[153];

// operations
void InitSourceTables();
void SetPieceValues();
void RefreshEvalState();
void PrepareEvalTables();
void SumPieceSquares();
int16_t *GetEvalTable(int piece, int colour);
void NormaliseEvalTables();
