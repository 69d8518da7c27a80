// Storage of the position values and the lookup of a piece code's table row.
#include "board/position_values.h"

int16_t pieceValue[128];
int16_t evalTable[2][6][SQUARE_TABLE];
int16_t *pieceSquares[128];
int32_t captureBonus = 30;
int32_t castlingIncentive = 80;

// Points the row of each of the twelve piece codes at its colour's table of its type.
void LinkPieceSquareRows() {
  for (int code = 0; code < 128; code++) pieceSquares[code] = nullptr;
  for (int type = 0; type < 6; type++) {
    int bit = 2 << type;
    pieceSquares[bit] = evalTable[0][type];
    pieceSquares[bit | 1] = evalTable[1][type];
  }
}
