// The strength level in force: the options' values, the internal skill they give and the seed of
// each weakened search, drawn from the clock or, under MORVALA_KEY_SEED, from that seed.
#include "engine/strength.h"

#include <chrono>
#include <cstdlib>

#include "engine/game.h"
#include "strong/skill.h"

int32_t limitStrength = 0;
int32_t strengthElo = STRENGTH_ELO_MIN;
int32_t skillLevel = SKILL_LEVEL_MAX;

static bool seedDrawn;
static uint64_t seedBase;      // the first seed of the process
static uint64_t nrSeedsGiven;  // weakened searches so far

// The internal skill in force (hundredths of a level): UCI_Elo's when UCI_LimitStrength is on,
// else Skill Level's; SKILL_FULL for the full strength.
int StrengthSkill() {
  if (limitStrength) return SkillForElo(strengthElo);
  return skillLevel >= SKILL_LEVEL_MAX ? SKILL_FULL : skillLevel * SKILL_STEPS;
}

// Puts the level in force into the limits of a search of the game (not of an analysis, which
// plays at the full strength), with the next seed of the process.
void ApplyStrength(StrongLimits &limits) {
  int skill = StrengthSkill();
  if (skill >= SKILL_FULL || limits.infinite) return;
  if (!seedDrawn) {
    const char *fixed = getenv("MORVALA_KEY_SEED");
    seedBase = fixed && *fixed ? KeySeed() : (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
    seedDrawn = true;
  }
  limits.weakened = true;
  limits.skill = skill;
  limits.seed = seedBase + ++nrSeedsGiven;
}
