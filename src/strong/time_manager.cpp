// The time plan of a move from the clock, the increment and the moves to the control, and the
// scaling of its soft budget by the best move's stability and the score's trend.
#include "strong/time_manager.h"

// The plan of a search: an exact move time is both limits; a clock gives a share of what is
// left (the increment mostly counted) as the soft budget and a few shares as the hard limit,
// never more than a third of the clock (three quarters at the last move before a control). The
// overhead is taken off the move time or the clock once, here.
TimePlan PlanTime(const StrongLimits &limits) {
  TimePlan plan = {false, false, 0, 0};
  int64_t overhead = limits.overheadMs > 0 ? limits.overheadMs : 0;
  if (limits.moveTimeMs > 0) {
    int64_t t = limits.moveTimeMs - overhead;
    if (t < 1) t = 1;
    plan = {true, true, t, t};
    return plan;
  }
  if (!limits.clock) return plan;
  int64_t available = limits.timeLeftMs - overhead;
  if (available < 1) available = 1;
  int moves = limits.movesToGo > 0 ? limits.movesToGo : PLANNED_MOVES;
  if (moves > MAX_PLANNED_MOVES) moves = MAX_PLANNED_MOVES;
  int64_t increment = limits.incrementMs > 0 ? limits.incrementMs : 0;
  if (increment > available / 2) increment = available / 2;
  int64_t share = available / moves + increment * 3 / 4;
  int64_t cap = moves == 1 ? available * 3 / 4 : available / 3;
  int64_t hard = share * HARD_SHARES;
  if (hard > cap) hard = cap;
  if (hard < 1) hard = 1;
  int64_t soft = share * SOFT_PERCENT / 100;
  // A clock of a few hundred milliseconds still leaves a few milliseconds of search.
  int64_t least = available / 10 < MIN_SOFT_MS ? available / 10 : MIN_SOFT_MS;
  if (soft < least) soft = least;
  if (hard < 2 * soft && 2 * soft <= cap) hard = 2 * soft;
  if (soft > hard) soft = hard;
  plan = {true, false, soft, hard};
  return plan;
}

// The soft budget after an iteration: shorter when the best move has stayed the same for
// several iterations, longer when it has just changed or the score fell, at most the hard limit.
// An exact move time is used whole.
int64_t ScaledSoftMs(const TimePlan &plan, const SearchTrend &trend) {
  if (plan.exact) return plan.softMs;
  int percent = 100;
  if (trend.stableIterations >= 6) percent = 60;
  else if (trend.stableIterations >= 3) percent = 80;
  percent += 25 * trend.bestMoveChanges;
  if (trend.scoreDrop > 60) percent += 60;
  else if (trend.scoreDrop > 25) percent += 30;
  if (percent > 250) percent = 250;
  int64_t soft = plan.softMs * percent / 100;
  return soft < plan.hardMs ? soft : plan.hardMs;
}
