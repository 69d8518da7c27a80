// The game being played, as both front ends keep it: the engine's colour and force mode, the
// depth limit, the plies made since the last new game, the material verdicts of the survey, and
// moves in coordinates.
#include "engine/game.h"

#include "board/move_text.h"

uint8_t engineSide = BLACK;
int forceMode;
int emptyMoveGrace;
int8_t maxDepth = 80;
int32_t moveCount;
int drawOfferPending;
int insufficientMaterial;

// Sets the engine's colour and force mode; the move texts follow them.
void SetEngineMode(uint8_t side, int force) {
  engineSide = side;
  forceMode = force;
  SetTextView(side, force != 0);
}

// Writes the coordinates of a move ("e2e4", "e7e8q"; castling as the king's two-square step,
// "e1g1", or in Chess960 as the king taking its own rook, "e1h1") and a NUL into text.
void WriteCoordinates(const Move &move, char text[6]) {
  WriteSquareName(move.from, text);
  WriteSquareName(CoordinateTarget(move), text + 2);
  text[4] = 0;
  if (move.promotion & QUEEN) text[4] = 'q';
  else if (move.promotion & ROOK) text[4] = 'r';
  else if (move.promotion & BISHOP) text[4] = 'b';
  else if (move.promotion & KNIGHT) text[4] = 'n';
  text[5] = 0;
}
