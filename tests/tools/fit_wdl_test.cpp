// morvala-fit-wdl: on data drawn from the model with known coefficients, at eight materials and
// both sides to move, the fit finds the model's draw band a(m) and slope b(m) again.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "nnue_data.h"
#include "strong/wdl.h"
#include "support.h"

namespace {

// A polynomial of degree WDL_DEGREE at t.
double PolynomialAt(const double *c, double t) {
  double v = 0;
  for (int k = WDL_DEGREE; k >= 0; k--) v = v * t + c[k];
  return v;
}

}  // namespace

TEST(FitWdl, RecoversTheCoefficientsOfSyntheticGames) {
  // Step 1. Positions of eight materials, each with White and with Black to move, scores from
  // -600 to 600 and results drawn from the model.
  const double trueA[WDL_DEGREE + 1] = {130, 70, 0, 0}, trueB[WDL_DEGREE + 1] = {80, 40, 0, 0};
  const char *const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR %c - - 0 1", "r1bqkb1r/pppppppp/8/8/8/8/PPPPPPPP/R1BQKB1R %c - - 0 1",
      "rnbqk3/pppppppp/8/8/8/8/PPPPPPPP/RNBQK3 %c - - 0 1",     "4k3/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R %c - - 0 1",
      "rn2k3/pppppppp/8/8/8/8/PPPPPPPP/RN2K3 %c - - 0 1",       "4k3/pppp4/8/8/8/8/PPPP4/R3K3 %c - - 0 1",
      "r3k3/8/8/8/8/8/8/R3K3 %c - - 0 1",                       "4k3/8/8/8/8/8/8/4K3 %c - - 0 1",
  };
  std::mt19937_64 random(12345);
  std::uniform_int_distribution<int> scores(-600, 600);
  std::uniform_real_distribution<double> chance(0, 1);
  std::vector<PackedPosition> records;
  std::vector<int> materials;
  InitBoardForTests();
  for (const char *fen : fens) {
    for (char side : {'w', 'b'}) {
      char text[128];
      snprintf(text, sizeof text, fen, side);
      SetUpPosition(text);
      int m = BoardMaterial();
      materials.push_back(m);
      for (int i = 0; i < 12000; i++) {
        int s = scores(random);
        double win = WdlWinChance(s, m, trueA, trueB), loss = WdlWinChance(-s, m, trueA, trueB), u = chance(random);
        int result = u < win ? 2 : u < win + loss ? 0 : 1;  // the side to move's
        bool white = side == 'w';
        records.push_back(PackPosition(white ? s : -s, (uint8_t)(white ? result : 2 - result)));
      }
    }
  }
  std::string dir = MakeTempDir(), file = dir + "/synthetic.mvd";
  ASSERT_TRUE(AppendPositions(file.c_str(), records.data(), records.size()));
  // Step 2. The fit, and its printed coefficients.
  std::string out = RunProgram(MORVALA_FIT_WDL_BINARY, {file, "--max-score", "800"});
  EXPECT_TRUE(Contains(out, "positions " + std::to_string(records.size()) + " ")) << out;
  double a[WDL_DEGREE + 1], b[WDL_DEGREE + 1];
  std::vector<std::string> lines = LinesStartingWith(out, "static const double WDL_");
  ASSERT_EQ(lines.size(), 2u) << out;
  ASSERT_EQ(sscanf(lines[0].c_str(), "static const double WDL_A[WDL_DEGREE + 1] = {%lf, %lf, %lf, %lf};", &a[0], &a[1],
                   &a[2], &a[3]), 4) << out;
  ASSERT_EQ(sscanf(lines[1].c_str(), "static const double WDL_B[WDL_DEGREE + 1] = {%lf, %lf, %lf, %lf};", &b[0], &b[1],
                   &b[2], &b[3]), 4) << out;
  // Step 3. The fitted a and b agree with the true ones at every material of the data.
  for (int m : materials) {
    double t = (double)m / WDL_MATERIAL_MAX;
    EXPECT_NEAR(PolynomialAt(a, t), PolynomialAt(trueA, t), 8) << "a at material " << m << "\n" << out;
    EXPECT_NEAR(PolynomialAt(b, t), PolynomialAt(trueB, t), 6) << "b at material " << m << "\n" << out;
  }
}
