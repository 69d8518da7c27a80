// morvala-fit-wdl DATA... [--max-score S] [--min-ply P]: fits the strong style's win/draw/loss
// model (src/strong/wdl.cpp) to the results of the positions of one or more *.mvd files (the
// records of tools/nnue_data.h) by maximum likelihood, and prints the coefficients as the lines
// of src/strong/wdl.cpp, the figures of the fit and a few sample values. Positions whose score
// lies beyond S centipawns (default 2000: mates and won games) or that come before game ply P
// (default 0) are left out.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "nnue_data.h"
#include "strong/wdl.h"

// constants
constexpr const char *USAGE = "usage: morvala-fit-wdl DATA... [--max-score S] [--min-ply P]\n";
constexpr size_t READ_CHUNK = 1 << 20;   // records read at a time
constexpr int NR_PARAMETERS = 2 * (WDL_DEGREE + 1);
constexpr int MAX_STEPS = 200;           // Newton steps at most
constexpr double HESSIAN_STEP = 1e-4;    // relative step of the Hessian's differences
constexpr double DONE_GAIN = 1e-10;      // a step that gains less per position ends the fit
constexpr double MIN_CHANCE = 1e-12;     // a chance is never taken as less

// types
// The positions counted by material, score (from the side to move) and result (0 loss, 1 draw,
// 2 win for the side to move).
struct WdlCounts {
  int maxScore;
  std::vector<uint32_t> n;  // [(m * (2 * maxScore + 1) + s + maxScore) * 3 + result]
  uint64_t total;
  uint64_t byResult[3];
};

static bool CountFile(const char *path, int minPly, WdlCounts &counts);
static double NegativeLogLikelihood(const WdlCounts &counts, const double *p, double *gradient);
static bool SolveLinear(double a[NR_PARAMETERS][NR_PARAMETERS], double *x);
static void FitModel(const WdlCounts &counts, double *p);
static int Material(const PackedPosition &position);

// The model's material of a record, as BoardMaterial counts it on the board.
static int Material(const PackedPosition &position) {
  PackedPiece pieces[PACKED_MAX_PIECES];
  int n = UnpackPosition(position, pieces), material = 0;
  for (int i = 0; i < n; i++) material += WDL_PIECE_POINTS[pieces[i].kind];
  return material;
}

// Adds the positions of one file to the counts, a million records at a time; false when the file
// cannot be read. Records that are no position are passed over.
static bool CountFile(const char *path, int minPly, WdlCounts &counts) {
  long total = CountPositions(path);
  if (total < 0) return false;
  std::vector<PackedPosition> chunk;
  int width = 2 * counts.maxScore + 1;
  for (size_t first = 0; first < (size_t)total; first += READ_CHUNK) {
    chunk.clear();
    if (!ReadPositions(path, chunk, first, READ_CHUNK)) return false;
    for (const PackedPosition &p : chunk) {
      if (!IsWellFormedPosition(p) || p.ply < minPly || p.result > RESULT_WHITE_WON) continue;
      bool white = p.sideToMove == PACKED_WHITE;
      int score = white ? p.score : -p.score;
      if (score > counts.maxScore || score < -counts.maxScore) continue;
      int result = white ? p.result : RESULT_WHITE_WON - p.result;  // the side to move's: 0 loss .. 2 win
      int m = Material(p);
      if (m > WDL_MATERIAL_MAX) m = WDL_MATERIAL_MAX;
      counts.n[((size_t)m * width + score + counts.maxScore) * 3 + result]++;
      counts.total++;
      counts.byResult[result]++;
    }
  }
  return true;
}

// The negative log-likelihood of the counts under the parameters p (the coefficients of a, then of
// b), summed over the positions; with its gradient when `gradient` is not null.
static double NegativeLogLikelihood(const WdlCounts &counts, const double *p, double *gradient) {
  const double *a = p, *b = p + WDL_DEGREE + 1;
  int width = 2 * counts.maxScore + 1;
  double sum = 0;
  if (gradient) memset(gradient, 0, NR_PARAMETERS * sizeof(double));
  for (int m = 0; m <= WDL_MATERIAL_MAX; m++) {
    double t = (double)m / WDL_MATERIAL_MAX, powers[WDL_DEGREE + 1] = {1};
    for (int k = 1; k <= WDL_DEGREE; k++) powers[k] = powers[k - 1] * t;
    double am = 0, bm = 0;
    for (int k = 0; k <= WDL_DEGREE; k++) {
      am += a[k] * powers[k];
      bm += b[k] * powers[k];
    }
    double da = 0, db = 0;  // the derivatives by a(m) and b(m) over this material
    for (int s = -counts.maxScore; s <= counts.maxScore; s++) {
      const uint32_t *n = &counts.n[((size_t)m * width + s + counts.maxScore) * 3];
      if (!n[0] && !n[1] && !n[2]) continue;
      double u = (s - am) / bm, v = (-s - am) / bm;
      double win = 1 / (1 + std::exp(-u)), loss = 1 / (1 + std::exp(-v));
      double draw = 1 - win - loss;
      double chance[3] = {loss, draw, win};
      for (int r = 0; r < 3; r++)
        if (n[r]) sum -= n[r] * std::log(chance[r] > MIN_CHANCE ? chance[r] : MIN_CHANCE);
      if (!gradient) continue;
      // d win / d a = -win (1 - win) / b, d win / d b = -win (1 - win) u / b, the loss alike at v.
      double winA = -win * (1 - win) / bm, winB = winA * u;
      double lossA = -loss * (1 - loss) / bm, lossB = lossA * v;
      double d[3][2] = {{lossA, lossB}, {-winA - lossA, -winB - lossB}, {winA, winB}};
      for (int r = 0; r < 3; r++) {
        if (!n[r]) continue;
        double c = chance[r] > MIN_CHANCE ? chance[r] : MIN_CHANCE;
        da -= n[r] * d[r][0] / c;
        db -= n[r] * d[r][1] / c;
      }
    }
    if (!gradient) continue;
    for (int k = 0; k <= WDL_DEGREE; k++) {
      gradient[k] += da * powers[k];
      gradient[WDL_DEGREE + 1 + k] += db * powers[k];
    }
  }
  return sum;
}

// Solves a x = x0 in place by Gaussian elimination with partial pivoting (a is destroyed); false
// when a is singular.
static bool SolveLinear(double a[NR_PARAMETERS][NR_PARAMETERS], double *x) {
  for (int c = 0; c < NR_PARAMETERS; c++) {
    int pivot = c;
    for (int r = c + 1; r < NR_PARAMETERS; r++)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-300) return false;
    for (int k = 0; k < NR_PARAMETERS; k++) std::swap(a[c][k], a[pivot][k]);
    std::swap(x[c], x[pivot]);
    for (int r = c + 1; r < NR_PARAMETERS; r++) {
      double f = a[r][c] / a[c][c];
      for (int k = c; k < NR_PARAMETERS; k++) a[r][k] -= f * a[c][k];
      x[r] -= f * x[c];
    }
  }
  for (int c = NR_PARAMETERS - 1; c >= 0; c--) {
    for (int k = c + 1; k < NR_PARAMETERS; k++) x[c] -= a[c][k] * x[k];
    x[c] /= a[c][c];
  }
  return true;
}

// Fits the parameters by damped Newton steps (the Hessian from differences of the gradient): a
// step that does not lower the likelihood's negative is taken back and damped harder.
static void FitModel(const WdlCounts &counts, double *p) {
  double gradient[NR_PARAMETERS], shifted[NR_PARAMETERS];
  double value = NegativeLogLikelihood(counts, p, gradient), damping = 1e-3;
  for (int step = 0; step < MAX_STEPS; step++) {
    // Step 1. The Hessian, a column per parameter, made symmetric.
    double hessian[NR_PARAMETERS][NR_PARAMETERS];
    for (int j = 0; j < NR_PARAMETERS; j++) {
      double h = HESSIAN_STEP * (std::fabs(p[j]) > 1 ? std::fabs(p[j]) : 1);
      double q[NR_PARAMETERS];
      memcpy(q, p, sizeof q);
      q[j] += h;
      NegativeLogLikelihood(counts, q, shifted);
      for (int i = 0; i < NR_PARAMETERS; i++) hessian[i][j] = (shifted[i] - gradient[i]) / h;
    }
    for (int i = 0; i < NR_PARAMETERS; i++)
      for (int j = 0; j < i; j++) hessian[i][j] = hessian[j][i] = (hessian[i][j] + hessian[j][i]) / 2;
    // Step 2. Damped steps until one lowers the value.
    bool improved = false;
    double gain = 0;
    while (!improved && damping < 1e12) {
      double a[NR_PARAMETERS][NR_PARAMETERS], delta[NR_PARAMETERS], q[NR_PARAMETERS];
      for (int i = 0; i < NR_PARAMETERS; i++) {
        for (int j = 0; j < NR_PARAMETERS; j++) a[i][j] = hessian[i][j];
        a[i][i] += damping * (std::fabs(hessian[i][i]) + 1);
        delta[i] = -gradient[i];
      }
      if (SolveLinear(a, delta)) {
        for (int i = 0; i < NR_PARAMETERS; i++) q[i] = p[i] + delta[i];
        double v = NegativeLogLikelihood(counts, q, nullptr);
        if (std::isfinite(v) && v < value) {
          gain = value - v;
          memcpy(p, q, sizeof q);
          value = NegativeLogLikelihood(counts, p, gradient);
          improved = true;
          damping = damping / 10 > 1e-9 ? damping / 10 : 1e-9;
          continue;
        }
      }
      damping *= 10;
    }
    if (!improved || gain < DONE_GAIN * (double)counts.total) break;
  }
}

// Reads the options and the files, counts, fits and prints.
int main(int argc, char **argv) {
  // Step 1. The options and the data.
  WdlCounts counts = {2000, {}, 0, {0, 0, 0}};
  int minPly = 0;
  std::vector<const char *> files;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--max-score") && i + 1 < argc) {
      counts.maxScore = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--min-ply") && i + 1 < argc) {
      minPly = atoi(argv[++i]);
    } else if (argv[i][0] == '-') {
      fputs(USAGE, stderr);
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty() || counts.maxScore < 1 || counts.maxScore > 30000 || minPly < 0) {
    fputs(USAGE, stderr);
    return 2;
  }
  counts.n.assign((size_t)(WDL_MATERIAL_MAX + 1) * (2 * counts.maxScore + 1) * 3, 0);
  for (const char *file : files)
    if (!CountFile(file, minPly, counts)) {
      fprintf(stderr, "morvala-fit-wdl: cannot read %s\n", file);
      return 1;
    }
  if (counts.total == 0 || !counts.byResult[0] || !counts.byResult[1] || !counts.byResult[2]) {
    fprintf(stderr, "morvala-fit-wdl: the data need wins, draws and losses\n");
    return 1;
  }
  // Step 2. The fit, from a draw band of two pawns and a slope of one.
  double p[NR_PARAMETERS] = {200, 0, 0, 0, 100, 0, 0, 0};
  FitModel(counts, p);
  // Step 3. The figures: positions, log-loss per position against the one of the results'
  // shares alone, the coefficients and sample values.
  double logLoss = NegativeLogLikelihood(counts, p, nullptr) / (double)counts.total, baseline = 0;
  for (uint64_t r : counts.byResult) baseline -= (double)r / (double)counts.total * std::log((double)r / (double)counts.total);
  printf("positions %llu (losses %llu, draws %llu, wins %llu for the side to move)\n",
         (unsigned long long)counts.total, (unsigned long long)counts.byResult[0],
         (unsigned long long)counts.byResult[1], (unsigned long long)counts.byResult[2]);
  printf("log-loss %.5f per position (results' shares alone %.5f)\n", logLoss, baseline);
  printf("static const double WDL_A[WDL_DEGREE + 1] = {%.6g, %.6g, %.6g, %.6g};\n", p[0], p[1], p[2], p[3]);
  printf("static const double WDL_B[WDL_DEGREE + 1] = {%.6g, %.6g, %.6g, %.6g};\n", p[4], p[5], p[6], p[7]);
  for (int m : {78, 60, 40, 20, 8}) {
    printf("material %2d:", m);
    for (int s : {0, 50, 100, 200, 400}) {
      double win = WdlWinChance(s, m, p, p + WDL_DEGREE + 1), loss = WdlWinChance(-s, m, p, p + WDL_DEGREE + 1);
      printf("  %+4d %3.0f/%3.0f/%3.0f", s, 1000 * win, 1000 * (1 - win - loss), 1000 * loss);
    }
    printf("\n");
  }
  return 0;
}
