// Storage of the position values and the lookup of a piece code's table row.
#include "board/position_values.h"

int16_t pieceValue[128];
int16_t evalTable[2][6][SQUARE_TABLE];
int16_t *pieceSquares[128];
int32_t captureBonus = QUIET_CAPTURE_BONUS;
int32_t castlingIncentive = 80;
PieceRankTerms pieceRankTerms[128];

// Points the row of each of the twelve piece codes at its colour's table of its type.
void LinkPieceSquareRows() {
  for (int code = 0; code < 128; code++) pieceSquares[code] = nullptr;
  for (int type = 0; type < 6; type++) {
    int bit = 2 << type;
    pieceSquares[bit] = evalTable[0][type];
    pieceSquares[bit | 1] = evalTable[1][type];
  }
}

// Derives each piece code's rank terms from pieceValue; the type rank of a code is the number of
// its type bit (pawn 1 .. king 6), 0 for no piece.
void SetPieceRankTerms() {
  for (int code = 0; code < 128; code++) {
    uint32_t rank = 0;
    for (int t = 1; t <= 6 && !rank; t++)
      if (code & (1 << t)) rank = (uint32_t)t;
    uint32_t value = (uint32_t)(int32_t)pieceValue[code];
    PieceRankTerms &terms = pieceRankTerms[code];
    terms.victim = rank << 25 | (value + 65536u) << 3;
    terms.promotion = rank << 28;
    terms.mover = (value << 3) - (7u - rank);
    terms.recapture = 1u << 31 | (7u - rank);
  }
}
