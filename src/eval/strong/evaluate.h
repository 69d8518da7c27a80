// The strong style's evaluation: a tapered score of the position on the board in centipawns
// (a pawn about 100 in the endgame), from the side to move's point of view.
#pragma once

// includes
#include "eval/strong/weights.h"

// types
// The terms of an evaluation, each from White's point of view (before the phase blend), for
// tests and for a tuner that wants to see where a score comes from.
struct EvalTerms {
  Score material;  // material and piece-square tables
  Score pawns;     // pawn structure and passed pawns
  Score pieces;    // bishop pair, mobility, rooks on files
  Score king;      // king attacks and pawn shelter
  Score threats;   // pieces attacked by lesser pieces or not defended
  int phase;       // 0 (bare kings and pawns) .. FULL_PHASE
};

// operations
int StrongEvaluate();
int StrongEvaluateWithTerms(EvalTerms &terms);
