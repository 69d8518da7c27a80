// How long a strong-style search may think: a soft budget, checked after every iteration and
// stretched or shrunk by how the search goes, and a hard limit it never passes.
#pragma once

// includes
#include <cstdint>

#include "strong/request.h"

// constants
constexpr int64_t MOVE_OVERHEAD_MS = 30;       // kept back for the move to reach xboard
constexpr int PLANNED_MOVES = 25;              // moves the clock must last when the game has no control
constexpr int MAX_PLANNED_MOVES = 40;          // a far control is planned as this many moves
constexpr int64_t HARD_SHARES = 4;             // the hard limit is this many soft budgets at most
constexpr int64_t SOFT_PERCENT = 70;           // no iteration starts after this share of the budget
constexpr int64_t MIN_SOFT_MS = 5;             // the soft budget of a short clock, at most a tenth of it

// types
struct TimePlan {
  bool limited;       // false: depth, nodes or the stop test end the search
  bool exact;         // an exact move time: the soft budget is not scaled
  int64_t softMs;     // no new iteration after this (before scaling)
  int64_t hardMs;     // the search ends at once after this
};

// How the last iterations went, for the soft budget.
struct SearchTrend {
  int stableIterations;  // iterations in a row with the same best move
  int bestMoveChanges;   // changes of the best move in the last iterations, decaying
  int scoreDrop;         // centipawns the score fell since the iteration before
};

// operations
TimePlan PlanTime(const StrongLimits &limits);
int64_t ScaledSoftMs(const TimePlan &plan, const SearchTrend &trend);
