// The draw rules below both styles: a mate given on the move that reaches the hundredth ply
// without a capture or pawn move wins over the fifty-move rule.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/draw_rules.h"
#include "support.h"

TEST(DrawRules, AMateOnTheHundredthPlyIsNoDraw) {
  struct Case {
    const char *fen;
    const char *move;  // the move that reaches the hundredth ply
    bool drawn;
  };
  static const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", "a1a8", false},  // mate
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", "a1a7", true},   // no check
      {"6k1/5pp1/8/8/8/8/8/R5K1 w - - 99 80", "a1a8", true},   // a check that Kh7 answers
      {"7k/8/6K1/8/8/8/8/5Q2 w - - 99 80", "f1f7", true},      // stalemate
  };
  InitBoardForTests();
  for (const Case &c : cases) {
    SetUpLine(c.fen, c.move);
    ASSERT_EQ(FiftyMoveCount(), FIFTY_MOVE_PLIES) << c.fen << " " << c.move;
    EXPECT_EQ(IsDrawn(gamePly), c.drawn) << c.fen << " " << c.move;
  }
}
