// The strong style's strength levels for human opponents: the table from a playing strength
// (an Elo figure or a skill level) to a weakened search, and the choice among its best lines
// that lets a weaker level accept a move that loses a little.
#pragma once

// includes
#include <cstdint>

#include "strong/request.h"
#include "strong/table.h"
#include "strong/worker.h"

// constants
constexpr int SKILL_LEVEL_MAX = 20;       // the full strength: no level below it applies
constexpr int SKILL_STEPS = 100;          // an internal skill counts hundredths of a level
constexpr int SKILL_FULL = SKILL_LEVEL_MAX * SKILL_STEPS;
constexpr int SKILL_LINES = 4;            // best lines a weakened search chooses among, when it may err

// types
// One row of the strength table: the Elo a level plays at on the scale of the lead's matches
// (10 s + 0.1 s a move), its skill level, and its search: iterations at most, nodes at most
// and the largest score loss (centipawns) its choice among the best lines accepts.
struct StrengthRow {
  int elo;
  int skill;
  int depth;
  int nodes;
  int maxLoss;
};

// What a weakened search runs under, from the table.
struct SkillParameters {
  int depth;
  uint64_t nodes;
  int maxLoss;
};

// One of the best lines a weakened search found: its first move, the reply it expects and its
// score from the side to move.
struct SkillCandidate {
  Move move;
  Move reply;
  int score;
};

// The strength table, weakest first; every column grows with the Elo but the loss, which
// shrinks. Levels between two rows take values between theirs. Skill level 20 is the full
// strength and has no row.
constexpr StrengthRow STRENGTH_ROWS[] = {
    // elo, skill, depth, nodes, maxLoss
    {1320, 0, 3, 10000, 80},
    {1500, 2, 5, 30000, 40},
    {1800, 5, 8, 80000, 16},
    {2000, 8, 10, 120000, 10},
    {2200, 11, 13, 250000, 4},
    {2400, 14, 16, 600000, 2},
    {2500, 19, 100, 100000000, 0},
};
constexpr int NR_STRENGTH_ROWS = sizeof STRENGTH_ROWS / sizeof STRENGTH_ROWS[0];
constexpr int STRENGTH_ELO_MIN = STRENGTH_ROWS[0].elo;
constexpr int STRENGTH_ELO_MAX = STRENGTH_ROWS[NR_STRENGTH_ROWS - 1].elo;

// operations
int SkillForElo(int elo);
SkillParameters SkillParametersFor(int skill);
int ChooseSkillCandidate(const SkillCandidate *candidates, int count, int maxLoss, uint64_t seed);
StrongResult SearchAtSkill(const StrongRequest &request, StrongTable &table, SearchWorker &worker);
