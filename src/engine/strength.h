// The strength level the interface chose for the strong style (UCI_LimitStrength, UCI_Elo and
// Skill Level, under both protocols) and what it puts in a strong search's limits. The classic
// style always plays at its full strength.
#pragma once

// includes
#include <cstdint>

#include "strong/request.h"

// global state
extern int32_t limitStrength;  // UCI_LimitStrength: 1 plays at strengthElo, 0 at skillLevel
extern int32_t strengthElo;    // UCI_Elo, STRENGTH_ELO_MIN .. STRENGTH_ELO_MAX
extern int32_t skillLevel;     // Skill Level, 0 .. SKILL_LEVEL_MAX (the full strength)

// operations
int StrengthSkill();
void ApplyStrength(StrongLimits &limits);
