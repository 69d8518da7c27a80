// The time budget of a search: the clock commands' formula, the budget check made before
// every iteration, and the wall clock.
#pragma once

// includes
#include <cstdint>

// constants
constexpr int32_t DEPTH_ONLY_BUDGET_MS = 33554432;  // about 9.3 hours: the depth limit decides

// global state
extern int32_t timeBudgetMs;   // milliseconds before no further iteration starts
extern int32_t timeUnits;      // own clock, centiseconds * 10 / 60
extern int32_t otimUnits;      // opponent's clock, centiseconds * 10 / 60
extern int32_t leadBonus;
extern int32_t movesFactor;
extern int32_t timeAdjust;
extern int32_t levelMoves;     // moves per time control
extern int32_t searchStartMs;  // wall clock at the start of the search, wrapping

// operations
void ResetTimeControl(int32_t adjust);
void ResetClock();
void SetBudgetMs(int32_t milliseconds);
void SetLevelMoves(int32_t moves);
void SetBudgetFromClock(int32_t centiseconds, int32_t moveCount);
void SetOpponentClock(int32_t centiseconds);
bool IsBudgetSpent(int32_t budgetMs);
int32_t NowMs();
double NowSecs();
bool IsInputWaiting();
