// Move ordering: the comparison that ranks two moves, the history counters that feed it, and
// the heap that hands out the best remaining move.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// types
// A move with the parts of its ranking packed into one key: recapture, promotion, victim,
// exchange balance and mover in the high half, the piece-square gain (biased by 32768) in the
// low 16 bits. The history count is read live, because the search below a node keeps raising
// it; where nothing below can change it, RankMoves can put it into bits 16-31 instead and the
// key alone orders the moves.
struct OrderedMove {
  Move move;
  uint64_t key;
};

// global state
extern uint16_t historyTable[2][SQUARE_TABLE][SQUARE_TABLE];  // [colour][from][to], wrapping counters

// operations
int CompareMoves(const Move &x, const Move &y);
void ClearHistory();
void AddHistory(const Move &move, int depth);
void SortRootMoves(Move *list, int n);
void RankMoves(const Move *moves, int n, OrderedMove *out, bool withHistory);
void BuildMoveHeap(OrderedMove *moves, int n, bool byKey);
Move PopBestMove(OrderedMove *moves, int &remaining, bool byKey);
