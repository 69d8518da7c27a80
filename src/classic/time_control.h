// The time of a search: the clock commands' budget formula (checked before every iteration),
// the hard limit that ends a search inside an iteration, measured on the clock of board/clock.h,
// and the input that may wait while a game search runs.
#pragma once

// includes
#include <cstdint>

// constants
constexpr int32_t DEPTH_ONLY_BUDGET_MS = 33554432;  // about 9.3 hours: the depth limit decides
constexpr int32_t NO_HARD_LIMIT = 0;
// The range every clock value of either protocol is held in when it comes in: clocks,
// increments and move times within 0 and a week (a negative clock counts as an empty one), the
// moves of a control or to the next control within 0 and MAX_MOVES_TO_GO. Inside it the budget
// arithmetic cannot overflow.
constexpr int64_t MAX_CLOCK_MS = (int64_t)7 * 24 * 60 * 60 * 1000;
constexpr int32_t MAX_MOVES_TO_GO = 10000;

// global state
extern int32_t timeBudgetMs;   // milliseconds before no further iteration starts
extern int32_t hardLimitMs;    // milliseconds after which the search ends; NO_HARD_LIMIT for none
extern int32_t timeUnits;      // own clock, centiseconds * 10 / 60
extern int32_t otimUnits;      // opponent's clock, centiseconds * 10 / 60
extern int32_t leadBonus;
extern int32_t movesFactor;
extern int32_t timeAdjust;
extern int32_t levelMoves;     // moves per time control
extern int32_t levelIncrementMs;  // increment per move of the control
extern int suddenDeath;        // the control gives the whole game ("level 0 ...")
extern int fixedMoveTime;      // "st" gave the budget; "time" leaves it alone until "level" or a new game
extern int32_t searchStartMs;  // clock at the start of the search, wrapping

// operations
void ResetTimeControl(int32_t adjust);
void ResetClock();
void SetBudgetMs(int32_t milliseconds);
void RestoreBudgets(int32_t budgetMs, int32_t limitMs);
void SetMoveTime(int64_t seconds);
void SetLevel(int64_t moves, int64_t incrementMs);
void SetLevelMoves(int32_t moves);
void SetBudgetFromClock(int64_t centiseconds, int32_t moveCount);
int32_t HardLimitFor(int64_t clockMs, int32_t movesLeft, int64_t incrementMs, int shares);
void SetClockLimits(int64_t clockMs, int64_t incrementMs, int32_t movesToGo, int32_t *budgetMs, int32_t *limitMs);
void SetOpponentClock(int64_t centiseconds);
bool IsBudgetSpent(int32_t budgetMs);
bool IsHardLimitPassed(int32_t limitMs);
