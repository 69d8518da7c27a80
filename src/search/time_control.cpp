// Budget arithmetic and clock readings. Nothing below the root reads the clock.
#include "search/time_control.h"

#include <poll.h>
#include <sys/time.h>

int32_t timeBudgetMs;
int32_t timeUnits;
int32_t otimUnits;
int32_t leadBonus;
int32_t movesFactor;
int32_t timeAdjust = 60;
int32_t levelMoves = 40;
int32_t searchStartMs;

// The clock state of a new game: no budget yet, no moves factor, the configured adjustment.
void ResetTimeControl(int32_t adjust) {
  timeAdjust = adjust;
  timeBudgetMs = 0;
  movesFactor = 0;
}

// Every clock value back to where a new process starts.
void ResetClock() {
  timeUnits = otimUnits = leadBonus = 0;
  levelMoves = 40;
  searchStartMs = 0;
  ResetTimeControl(60);
}

// A budget given outright ("st", "sd", analysis).
void SetBudgetMs(int32_t milliseconds) { timeBudgetMs = milliseconds; }

// The moves of a "level" control; 0 means the whole game, taken as 40.
void SetLevelMoves(int32_t moves) { levelMoves = moves == 0 ? 40 : moves; }

// The budget of a "time" command: the own clock, the lead over the opponent and the moves
// still to come in the control, scaled by the adjustment (which grows by 10 each time the
// command finds the move count exactly at the control).
void SetBudgetFromClock(int32_t t, int32_t moveCount) {
  timeUnits = (int32_t)((int64_t)t * 10 / 60);
  leadBonus = timeUnits > otimUnits ? (timeUnits - otimUnits) / 140 : 0;
  if (moveCount < levelMoves)
    movesFactor = 2 * levelMoves - moveCount + leadBonus;
  else if (moveCount == levelMoves)
    timeAdjust += 10;
  timeBudgetMs = (int32_t)((int64_t)t * (leadBonus + timeAdjust + movesFactor) / 600);
}

void SetOpponentClock(int32_t t) { otimUnits = (int32_t)((int64_t)t * 10 / 60); }

// True once the time since the start of the search reaches the budget.
bool IsBudgetSpent(int32_t budgetMs) {
  int32_t used = (int32_t)((uint32_t)NowMs() - (uint32_t)searchStartMs);
  return used >= budgetMs;
}

// Wall clock in milliseconds (seconds * 1000 + milliseconds), modulo 2^32.
int32_t NowMs() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (int32_t)((uint32_t)tv.tv_sec * 1000u + (uint32_t)(tv.tv_usec / 1000));
}

double NowSecs() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (double)tv.tv_sec + (double)(tv.tv_usec / 1000) / 1000.0;
}

// True when a line (or the end) of standard input is waiting to be read; reads nothing.
bool IsInputWaiting() {
  struct pollfd fd = {0, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR));
}
