// The strong style's evaluation: a tapered score of the position on the board in centipawns
// (a pawn about 100 in the endgame), from the side to move's point of view.
#pragma once

// includes
#include <cstdint>

#include "strong/nnue.h"
#include "strong/weight_list.h"
#include "strong/weights.h"

// constants
constexpr int PAWN_TABLE_ENTRIES = 8192;  // a power of two

// types
// The terms of an evaluation, each from White's point of view (before the phase blend and the
// draw scale), for tests and for a tuner that wants to see where a score comes from.
struct EvalTerms {
  Score material;  // material and piece-square tables
  Score pawns;     // pawn structure and passed pawns
  Score pieces;    // bishop pair, mobility, rooks on files and the seventh, outposts
  Score king;      // king attacks, pawn shelter and storm
  Score threats;   // pieces attacked by lesser pieces or not defended
  Score tempo;     // the side to move's bonus
  int phase;       // 0 (bare kings and pawns) .. FULL_PHASE
  int scale;       // the draw scale in force, 0 .. SCALE_FULL
};

// How often each weight counts for White minus for Black in one position, with the phase and
// the draw scale: the evaluation is then (mg * phase + eg * (FULL_PHASE - phase)) / FULL_PHASE
// * scale / SCALE_FULL of the sums of coefficient times weight, from White's point of view.
struct EvalTrace {
  int16_t coefficient[NR_WEIGHTS];
  int phase;
  int scale;
};

// The pawn structure of one placement of both colours' pawns: its score (White's view) and the
// passed pawns. Both pawn sets are the key, compared whole, so no two placements share an entry;
// an all-zero entry is right for the placement without pawns.
struct PawnEntry {
  uint64_t whitePawns;
  uint64_t blackPawns;
  uint64_t passed;  // the passed pawns of both colours
  Score score;
};

// The pawn table one search thread owns.
struct PawnTable {
  PawnEntry entries[PAWN_TABLE_ENTRIES];
};

// operations
int StrongEvaluate();
int StrongEvaluate(PawnTable &pawnTable);
int StrongEvaluate(PawnTable &pawnTable, const NnueAccumulator *accumulator);
int StrongEvaluateWithTerms(EvalTerms &terms);
int StrongEvaluateWithTerms(EvalTerms &terms, PawnTable &pawnTable);
int StrongEvaluateTraced(EvalTrace &trace);
void ClearPawnTable(PawnTable &pawnTable);
