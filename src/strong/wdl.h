// The win/draw/loss model of the strong style's scores: the chances of a score in a position of
// a given material, fitted to the engine's own games by morvala-fit-wdl (doc/wdl.md).
#pragma once

// includes
#include <cstdint>

// constants
constexpr int WDL_MATERIAL_MAX = 78;     // the material of the start position: the scale of t below
constexpr int WDL_DEGREE = 3;            // a(m) and b(m) are polynomials of this degree in t
constexpr int WDL_PIECE_POINTS[7] = {0, 1, 3, 3, 5, 9, 0};  // by kind: none, pawn .. queen, king
constexpr int WDL_PER_MILLE = 1000;

// types
// Chances in per mille from the side to move's point of view, summing to WDL_PER_MILLE.
struct WdlChances {
  int win;
  int draw;
  int loss;
};

// operations
double WdlWinChance(double score, int material, const double *a, const double *b);
int BoardMaterial();
WdlChances WdlFromScore(int score, int material);
