// Move ordering: the comparison that ranks two moves, the history counters that feed it, and
// the heap that hands out the best remaining move.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// global state
extern uint16_t historyTable[2][153][153];  // [colour][from][to], wrapping counters

// operations
int CompareMoves(const Move &x, const Move &y);
void SiftDown(Move *list, int start, int last);
void ClearHistory();
void AddHistory(const Move &move, int depth);
void SortRootMoves(Move *list, int n);
