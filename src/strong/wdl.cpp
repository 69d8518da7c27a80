// The win/draw/loss model: with t = m / WDL_MATERIAL_MAX for the material m on the board (pawn 1,
// knight and bishop 3, rook 5, queen 9, both sides), the side to move wins a score s (centipawns)
// with the chance 1 / (1 + exp(-(s - a(t)) / b(t))) and loses with the same formula at -s, where
// a and b are cubic polynomials; the draw takes the rest.
#include "strong/wdl.h"

#include <cmath>

#include "board/board.h"
#include "strong/request.h"

// The fit of morvala-fit-wdl to gen1.mvd and gen2.mvd (doc/wdl.md), coefficients of 1, t, t^2
// and t^3.
static const double WDL_A[WDL_DEGREE + 1] = {681.482, -2811.47, 4337.66, -2155.13};
static const double WDL_B[WDL_DEGREE + 1] = {247.405, -979.867, 1763.97, -937.953};

// A polynomial of degree WDL_DEGREE at t.
static double Polynomial(const double *c, double t) {
  double v = 0;
  for (int k = WDL_DEGREE; k >= 0; k--) v = v * t + c[k];
  return v;
}

// The chance (0 to 1) that the side to move wins with the score, in a position of `material`,
// under the coefficients a and b (WDL_DEGREE + 1 each). The fit uses it with its own coefficients.
double WdlWinChance(double score, int material, const double *a, const double *b) {
  int m = material < 0 ? 0 : material > WDL_MATERIAL_MAX ? WDL_MATERIAL_MAX : material;
  double t = (double)m / WDL_MATERIAL_MAX;
  return 1 / (1 + std::exp(-(score - Polynomial(a, t)) / Polynomial(b, t)));
}

// The material of the position on the board, both sides, in the model's points.
int BoardMaterial() {
  int material = 0;
  for (int colour = 0; colour < 2; colour++)
    for (int i = 0; i < nrPieces[colour]; i++)
      material += WDL_PIECE_POINTS[__builtin_ctz(pieceList[colour][i].piece & ~1)];
  return material;
}

// The chances of a search score (centipawns from the side to move, mates as in request.h) in
// per mille: a mate for the side to move is 1000/0/0, a mate against it 0/0/1000. The win and
// the loss are rounded alike, so that the score's negation swaps them exactly.
WdlChances WdlFromScore(int score, int material) {
  if (score >= MATE_SCORE_BOUND) return {WDL_PER_MILLE, 0, 0};
  if (score <= -MATE_SCORE_BOUND) return {0, 0, WDL_PER_MILLE};
  int win = (int)std::lround(WDL_PER_MILLE * WdlWinChance(score, material, WDL_A, WDL_B));
  int loss = (int)std::lround(WDL_PER_MILLE * WdlWinChance(-score, material, WDL_A, WDL_B));
  if (win + loss > WDL_PER_MILLE) {  // only where the fitted draw band vanishes
    int over = win + loss - WDL_PER_MILLE;
    if (win > loss) win -= over; else loss -= over;
  }
  return {win, WDL_PER_MILLE - win - loss, loss};
}
