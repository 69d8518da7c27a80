// The seven-character text of a move, as the engine prints its moves, matches typed moves,
// records the game and keeps its principal lines.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// global state
extern uint8_t engineSide;   // colour the engine plays; the shell and the search set it
extern int forceMode;        // the engine does not move by itself; set by the shell
extern char captureChar;     // separator of a capture in the last text written

// operations
void WriteMoveText(const Move &move, char text[8]);
void RecordMoveText(int ply, const Move &move);
const char *RecordedMoveText(int ply);
