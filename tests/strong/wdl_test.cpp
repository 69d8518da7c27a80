// The win/draw/loss model: per mille that sum to 1000, a win chance that grows with the score and
// a loss chance that falls, the score's negation swapping win and loss exactly, mates as certain
// results, and the material the model counts on the board.
#include "strong/wdl.h"

#include <gtest/gtest.h>

#include "strong/request.h"
#include "support.h"

TEST(Wdl, ChancesSumToAThousandGrowWithTheScoreAndMirrorUnderNegation) {
  for (int m = 0; m <= WDL_MATERIAL_MAX; m++) {
    WdlChances last = WdlFromScore(-4000, m);
    for (int s = -4000; s <= 4000; s++) {
      WdlChances w = WdlFromScore(s, m), mirrored = WdlFromScore(-s, m);
      ASSERT_EQ(w.win + w.draw + w.loss, WDL_PER_MILLE) << m << " " << s;
      ASSERT_GE(w.win, 0);
      ASSERT_GE(w.draw, 0);
      ASSERT_GE(w.loss, 0);
      ASSERT_GE(w.win, last.win) << m << " " << s;
      ASSERT_LE(w.loss, last.loss) << m << " " << s;
      ASSERT_EQ(w.win, mirrored.loss) << m << " " << s;
      ASSERT_EQ(w.draw, mirrored.draw) << m << " " << s;
      last = w;
    }
    WdlChances even = WdlFromScore(0, m);
    EXPECT_EQ(even.win, even.loss) << m;
    if (m >= 10) {
      EXPECT_GT(WdlFromScore(1000, m).win, 900) << m;  // ten pawns up with a piece left wins
    }
    EXPECT_GT(WdlFromScore(0, m).draw, 0) << m;
  }
}

TEST(Wdl, MatesAreCertainAndTheMaterialIsCounted) {
  struct Case {
    int score;
    WdlChances wdl;
  } mates[] = {
      {MATE_VALUE - 1, {1000, 0, 0}},
      {MATE_SCORE_BOUND, {1000, 0, 0}},
      {-MATE_VALUE + 2, {0, 0, 1000}},
      {-MATE_SCORE_BOUND, {0, 0, 1000}},
  };
  for (const Case &c : mates)
    for (int m : {0, 40, WDL_MATERIAL_MAX}) {
      WdlChances w = WdlFromScore(c.score, m);
      EXPECT_EQ(w.win, c.wdl.win) << c.score;
      EXPECT_EQ(w.draw, c.wdl.draw) << c.score;
      EXPECT_EQ(w.loss, c.wdl.loss) << c.score;
    }
  struct Position {
    const char *fen;
    int material;
  } positions[] = {
      {"startpos", WDL_MATERIAL_MAX},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"4k3/pp6/8/8/8/8/8/R2QK3 b - - 0 1", 2 + 5 + 9},
      {"1n2kb2/8/8/8/8/8/8/4K3 w - - 0 1", 3 + 3},
  };
  for (const Position &p : positions) {
    InitBoardForTests();
    SetUpPosition(p.fen);
    EXPECT_EQ(BoardMaterial(), p.material) << p.fen;
  }
}
