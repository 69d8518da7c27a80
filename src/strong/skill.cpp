// The strength levels: a weakened search (fewer iterations and nodes, several best lines, one
// thread) and a seeded choice among its best lines, weighted towards the best one, that accepts
// a larger loss the weaker the level.
#include "strong/skill.h"

#include <cmath>

#include "strong/search.h"

// What a weakened search keeps of its iterations: the lines of the iteration being reported
// and of the last iteration before it, which the search finished whole.
struct SkillSearch {
  const StrongRequest *outer;
  int shownLines;        // lines the caller asked to see
  int depth;             // the iteration whose lines `current` holds
  SkillCandidate current[SKILL_LINES];
  int nrCurrent;
  SkillCandidate finished[SKILL_LINES];
  int nrFinished;
};

static uint64_t MixSeed(uint64_t seed);
static void SkillLineDone(void *context, const StrongReport &report);
static bool SkillShouldStop(void *context);
static void SkillRootMove(void *context, const Move &move, int number, int depth);
static bool SkillPonderHit(void *context);

// The internal skill (hundredths of a level) of an Elo figure, between the table's rows; an
// Elo beyond the table takes its first or last row.
int SkillForElo(int elo) {
  if (elo <= STRENGTH_ELO_MIN) return STRENGTH_ROWS[0].skill * SKILL_STEPS;
  if (elo >= STRENGTH_ELO_MAX) return STRENGTH_ROWS[NR_STRENGTH_ROWS - 1].skill * SKILL_STEPS;
  int i = 1;
  while (STRENGTH_ROWS[i].elo < elo) i++;
  const StrengthRow &low = STRENGTH_ROWS[i - 1], &high = STRENGTH_ROWS[i];
  return low.skill * SKILL_STEPS + (high.skill - low.skill) * SKILL_STEPS * (elo - low.elo) / (high.elo - low.elo);
}

// The search of an internal skill below SKILL_FULL, between the table's rows: the depth and the
// loss in a straight line, the nodes in a geometric one. A skill beyond the table takes its
// first or last row.
SkillParameters SkillParametersFor(int skill) {
  const StrengthRow &first = STRENGTH_ROWS[0], &last = STRENGTH_ROWS[NR_STRENGTH_ROWS - 1];
  if (skill <= first.skill * SKILL_STEPS) return {first.depth, (uint64_t)first.nodes, first.maxLoss};
  if (skill >= last.skill * SKILL_STEPS) return {last.depth, (uint64_t)last.nodes, last.maxLoss};
  int i = 1;
  while (STRENGTH_ROWS[i].skill * SKILL_STEPS < skill) i++;
  const StrengthRow &low = STRENGTH_ROWS[i - 1], &high = STRENGTH_ROWS[i];
  int span = (high.skill - low.skill) * SKILL_STEPS, part = skill - low.skill * SKILL_STEPS;
  double nodes = low.nodes * std::pow((double)high.nodes / low.nodes, (double)part / span);
  return {low.depth + (high.depth - low.depth) * part / span, (uint64_t)nodes,
          low.maxLoss - (low.maxLoss - high.maxLoss) * part / span};
}

// A well-spread 64-bit number from a seed (the SplitMix64 finaliser).
static uint64_t MixSeed(uint64_t seed) {
  uint64_t z = seed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The index of the candidate a weakened level plays. A mate found, or every line being mated,
// plays the best line; otherwise every line that loses at most maxLoss centipawns against the
// best and is not mated may be chosen, with a weight of maxLoss + 1 less its loss, by the seed.
int ChooseSkillCandidate(const SkillCandidate *candidates, int count, int maxLoss, uint64_t seed) {
  if (count > MAX_MULTI_PV) count = MAX_MULTI_PV;
  int best = 0;
  for (int i = 1; i < count; i++)
    if (candidates[i].score > candidates[best].score) best = i;
  int top = candidates[best].score;
  if (count <= 1 || top >= MATE_SCORE_BOUND || top <= -MATE_SCORE_BOUND) return best;
  int64_t weights[MAX_MULTI_PV], total = 0;
  for (int i = 0; i < count; i++) {
    int loss = top - candidates[i].score;
    weights[i] = candidates[i].score > -MATE_SCORE_BOUND && loss <= maxLoss ? maxLoss + 1 - loss : 0;
    total += weights[i];
  }
  int64_t pick = (int64_t)(MixSeed(seed) % (uint64_t)total);
  for (int i = 0; i < count; i++) {
    if (pick < weights[i]) return i;
    pick -= weights[i];
  }
  return best;  // not reached: the best line's weight is in the total
}

// A weakened search's reporter: the lines the caller asked to see go on to its reporter, and
// the first SKILL_LINES exact lines of each iteration are kept. A new iteration's first line
// means the one before it was finished whole.
static void SkillLineDone(void *context, const StrongReport &report) {
  SkillSearch &s = *(SkillSearch *)context;
  const StrongOutput &outer = s.outer->output;
  if (report.multiPv <= s.shownLines && outer.iterationDone) outer.iterationDone(outer.context, report);
  if (report.bound != REPORT_EXACT || report.multiPv > SKILL_LINES) return;
  if (report.depth != s.depth) {
    if (s.nrCurrent > 0) {
      for (int i = 0; i < s.nrCurrent; i++) s.finished[i] = s.current[i];
      s.nrFinished = s.nrCurrent;
    }
    s.depth = report.depth;
    s.nrCurrent = 0;
  }
  Move none = {0, 0, 0, 0, 0};
  SkillCandidate &c = s.current[report.multiPv - 1];
  c.move = report.pv[0];
  c.reply = report.pvLength > 1 ? report.pv[1] : none;
  c.score = report.score;
  if (report.multiPv > s.nrCurrent) s.nrCurrent = report.multiPv;
}

// The caller's stop test, root moves and ponder hit, seen through the weakened search.
static bool SkillShouldStop(void *context) {
  const StrongOutput &outer = ((SkillSearch *)context)->outer->output;
  return outer.shouldStop && outer.shouldStop(outer.context);
}

static void SkillRootMove(void *context, const Move &move, int number, int depth) {
  const StrongOutput &outer = ((SkillSearch *)context)->outer->output;
  outer.rootMove(outer.context, move, number, depth);
}

static bool SkillPonderHit(void *context) {
  const StrongOutput &outer = ((SkillSearch *)context)->outer->output;
  return outer.ponderHit(outer.context);
}

// Searches the position on the board at the request's skill, on the worker alone: at most the
// level's iterations and nodes (or the request's, when fewer), SKILL_LINES best lines at least
// when the level may play a worse move (the request's MultiPV lines are reported), then one of the lines of the last iteration
// finished whole (of the one cut short, when it has as many lines) by ChooseSkillCandidate.
StrongResult SearchAtSkill(const StrongRequest &request, StrongTable &table, SearchWorker &worker) {
  SkillParameters level = SkillParametersFor(request.limits.skill);
  SkillSearch s = {};
  s.outer = &request;
  s.shownLines = request.limits.multiPv > 1 ? request.limits.multiPv : 1;
  StrongRequest inner = request;
  StrongLimits &l = inner.limits;
  if (l.depth <= 0 || l.depth > level.depth) l.depth = level.depth;
  if (!l.nodes || l.nodes > level.nodes) l.nodes = level.nodes;
  int nrLines = level.maxLoss > 0 ? SKILL_LINES : 1;  // a level that may not err needs no other lines
  if (l.multiPv < nrLines) l.multiPv = nrLines;
  const StrongOutput &outer = request.output;
  inner.output = {SkillLineDone, SkillShouldStop, &s, outer.rootMove ? SkillRootMove : nullptr,
                  outer.ponderHit ? SkillPonderHit : nullptr};
  StrongResult result = StrongSearch(inner, table, worker);
  const SkillCandidate *lines = s.nrFinished > s.nrCurrent ? s.finished : s.current;
  int count = s.nrFinished > s.nrCurrent ? s.nrFinished : s.nrCurrent;
  if (count == 0) return result;
  const SkillCandidate &chosen = lines[ChooseSkillCandidate(lines, count, level.maxLoss, request.limits.seed)];
  result.best = chosen.move;
  result.ponder = chosen.reply;
  result.score = chosen.score;
  return result;
}
