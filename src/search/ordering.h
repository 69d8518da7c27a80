// Move ordering: the comparison that ranks two moves, the history counters that feed it, and
// the heap that hands out the best remaining move.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// types
// A move with the parts of its ranking that cannot change while its node searches: everything
// but the history count, which the search below keeps raising and which is read live.
struct OrderedMove {
  Move move;
  uint32_t rank;   // recapture, promotion, victim, exchange balance, mover, in that order
  int32_t gain;    // piece-square gain of the move
};

// global state
extern uint16_t historyTable[2][153][153];  // [colour][from][to], wrapping counters

// operations
int CompareMoves(const Move &x, const Move &y);
void ClearHistory();
void AddHistory(const Move &move, int depth);
void SortRootMoves(Move *list, int n);
void RankMoves(const Move *moves, int n, OrderedMove *out);
void SiftDown(OrderedMove *list, int start, int last);
