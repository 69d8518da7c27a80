// Budget arithmetic and the hard limit of the classic search.
#include "classic/time_control.h"

#include "board/clock.h"

#include <cstdint>

int32_t timeBudgetMs;
int32_t hardLimitMs;
int32_t timeUnits;
int32_t otimUnits;
int32_t leadBonus;
int32_t movesFactor;
int32_t timeAdjust = 60;
int32_t levelMoves = 40;
int32_t levelIncrementMs;
int suddenDeath;
int fixedMoveTime;
int32_t searchStartMs;

static int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

// The clock state of a new game: no budget yet, no moves factor, the configured adjustment.
void ResetTimeControl(int32_t adjust) {
  timeAdjust = (int32_t)Clamp(adjust, -100000, 100000);
  timeBudgetMs = 0;
  hardLimitMs = NO_HARD_LIMIT;
  movesFactor = 0;
  fixedMoveTime = 0;
}

// Every clock value back to where a new process starts.
void ResetClock() {
  timeUnits = otimUnits = leadBonus = 0;
  levelMoves = 40;
  levelIncrementMs = 0;
  suddenDeath = 0;
  searchStartMs = 0;
  UseWallClock();
  ResetTimeControl(60);
}

// A budget given outright ("sd", analysis): no hard limit.
void SetBudgetMs(int32_t milliseconds) {
  timeBudgetMs = milliseconds;
  hardLimitMs = NO_HARD_LIMIT;
}

// The budget and hard limit saved before an analysis, put back when it ends.
void RestoreBudgets(int32_t budgetMs, int32_t limitMs) {
  timeBudgetMs = budgetMs;
  hardLimitMs = limitMs;
}

// "st S": no iteration starts after S seconds, and the search ends a little before them (a
// fifth of the time, at most 250 ms, is left for the move to reach the interface: xboard
// flags a move that takes longer than S seconds, and a busy machine can hold a process back
// for a good part of that). The budget holds against later "time" commands.
void SetMoveTime(int64_t seconds) {
  int64_t ms = Clamp(seconds, 0, DEPTH_ONLY_BUDGET_MS / 1000) * 1000;
  timeBudgetMs = (int32_t)ms;
  int64_t margin = ms / 5 < 250 ? ms / 5 : 250;
  hardLimitMs = (int32_t)(ms - margin > 1 ? ms - margin : 1);
  fixedMoveTime = 1;
}

// The moves of a "level" control; 0 means the whole game, taken as 40 by the budget formula.
void SetLevelMoves(int32_t moves) { levelMoves = moves <= 0 ? 40 : (int32_t)Clamp(moves, 1, MAX_MOVES_TO_GO); }

// A "level" command: the moves per control, the increment in milliseconds, and the end of an
// "st" budget.
void SetLevel(int64_t moves, int64_t incrementMs) {
  suddenDeath = moves <= 0;
  SetLevelMoves((int32_t)Clamp(moves, 0, MAX_MOVES_TO_GO));
  levelIncrementMs = (int32_t)Clamp(incrementMs, 0, MAX_CLOCK_MS);
  fixedMoveTime = 0;
}

// The hard limit on a clock of clockMs with movesLeft moves to the next control and an
// increment: `shares` times the move's share of the clock (clock / moves left) plus the
// increment, and never more than half of the clock left after a safety margin for the
// interface (50 ms and a twentieth of the clock), nor more than a fifth of the clock. Where the
// clock comes back at the control, a move may take three shares; where it never comes back
// (the whole game on one clock, with or without an increment) two. A move's iteration may run
// long, but no move takes more than its fair part: at 40 moves in 5 minutes the first move has
// 22.5 s at most (three shares of 7.5 s), the last before the control a fifth of what is left.
int32_t HardLimitFor(int64_t clockMs, int32_t movesLeft, int64_t incrementMs, int shares) {
  clockMs = Clamp(clockMs, 0, MAX_CLOCK_MS);
  if (movesLeft < 1) movesLeft = 1;
  int64_t share = clockMs / movesLeft;
  int64_t wanted = shares * share + Clamp(incrementMs, 0, MAX_CLOCK_MS);
  int64_t safe = (clockMs - 50 - clockMs / 20) / 2;
  if (safe > clockMs / 5) safe = clockMs / 5;
  int64_t limit = wanted < safe ? wanted : safe;
  return (int32_t)Clamp(limit, 1, DEPTH_ONLY_BUDGET_MS);
}

// The limits of a move on a clock of clockMs (the interface's margin already taken off) with
// an increment and the moves to the next control (0 for the rest of the game, planned as 30):
// the hard limit as HardLimitFor gives it (three shares where the clock comes back at the
// control, two where it does not), and a budget of half a share with three quarters of the
// increment, never above the hard limit. At 10 s + 0.1 s: a budget of 204 ms, a limit of 766.
void SetClockLimits(int64_t clockMs, int64_t incrementMs, int32_t movesToGo, int32_t *budgetMs, int32_t *limitMs) {
  clockMs = Clamp(clockMs, 1, MAX_CLOCK_MS);
  incrementMs = Clamp(incrementMs, 0, MAX_CLOCK_MS);
  int32_t moves = movesToGo > 0 ? movesToGo : 30;
  *limitMs = HardLimitFor(clockMs, moves, incrementMs, movesToGo > 0 ? 3 : 2);
  int64_t budget = (clockMs / moves + incrementMs * 3 / 4) / 2;
  *budgetMs = (int32_t)Clamp(budget, 1, *limitMs);
}

// The budget of a "time" command: the own clock, the lead over the opponent and the moves
// still to come in the control, scaled by the adjustment (which grows by 10 each time the
// command finds the move count exactly at the control). The hard limit comes from the same
// clock, held within 0 and MAX_CLOCK_MS, so that no product below overflows. After "st" the
// command changes nothing.
void SetBudgetFromClock(int64_t t, int32_t moveCount) {
  if (fixedMoveTime) return;
  t = Clamp(t, 0, MAX_CLOCK_MS / 10);
  timeUnits = (int32_t)(t * 10 / 60);
  leadBonus = timeUnits > otimUnits ? (timeUnits - otimUnits) / 140 : 0;
  if (moveCount < levelMoves)
    movesFactor = 2 * levelMoves - moveCount + leadBonus;
  else if (moveCount == levelMoves)
    timeAdjust = (int32_t)Clamp((int64_t)timeAdjust + 10, -100000, 100000);
  int64_t factor = (int64_t)leadBonus + timeAdjust + movesFactor;
  timeBudgetMs = (int32_t)Clamp(t * factor / 600, INT32_MIN, INT32_MAX);
  bool refills = !suddenDeath && levelIncrementMs == 0;
  // moveCount counts the plies of both sides; the control counts each side's moves.
  int32_t movesLeft = suddenDeath ? 30 : levelMoves - ((moveCount / 2) % levelMoves);
  hardLimitMs = HardLimitFor(t * 10, movesLeft, levelIncrementMs, refills ? 3 : 2);
}

// The opponent's clock of an "otim" command in centiseconds, held within 0 and MAX_CLOCK_MS.
void SetOpponentClock(int64_t t) { otimUnits = (int32_t)(Clamp(t, 0, MAX_CLOCK_MS / 10) * 10 / 60); }

static int32_t ElapsedMs() { return (int32_t)((uint32_t)NowMs() - (uint32_t)searchStartMs); }

// True once the time since the start of the search reaches the budget.
bool IsBudgetSpent(int32_t budgetMs) { return ElapsedMs() >= budgetMs; }

// True once a hard limit is set and the time since the start of the search has passed it.
bool IsHardLimitPassed(int32_t limitMs) { return limitMs != NO_HARD_LIMIT && ElapsedMs() >= limitMs; }
