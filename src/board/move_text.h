// The seven-character text of a move, as the engine prints its moves, matches typed moves,
// records the game and keeps its principal lines.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// types
// Whose moves the texts show as the engine's own: the colour the engine plays, and whether it
// is in force mode (then no move of its own reads as a capture with 'x' or as castling).
struct TextView {
  uint8_t engineSide;
  bool forced;
};

// global state
extern TextView textView;    // the shell keeps it in step with its engine colour and force mode
extern char captureChar;     // separator of a capture in the last text written

// operations
void SetTextView(uint8_t engineSide, bool forced);
void WriteMoveText(const Move &move, char text[8]);
void WriteMoveTextOf(const Move &move, uint8_t mover, uint8_t side, char text[8]);
void RecordMoveText(int ply, const Move &move);
const char *RecordedMoveText(int ply);
