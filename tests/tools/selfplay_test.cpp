// The end of the data generator's self-play games: the rules on the board (mate, stalemate, the
// fifty-move rule, threefold repetition, material too small to mate, the length cap) and the
// adjudication by the scores of both sides.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "nnue_data.h"
#include "selfplay.h"
#include "strong/see.h"
#include "strong/table.h"
#include "support.h"

namespace {


}  // namespace

TEST(Selfplay, MaterialTooSmallToMateIsADraw) {
  const struct {
    const char *fen;
    bool insufficient;
  } cases[] = {
      {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", true},
      {"8/8/8/4k3/8/8/8/3NK3 w - - 0 1", true},
      {"8/8/8/4k3/8/8/8/3bK3 b - - 0 1", true},
      {"8/8/8/2b1k3/8/8/8/2B1K3 w - - 0 1", true},    // c5 and c1: both on dark squares
      {"8/8/8/3bk3/8/8/8/2B1K3 w - - 0 1", false},    // d5 light, c1 dark
      {"8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1", false},    // two knights can mate with help
      {"8/8/8/4k3/8/8/8/2BBK3 w - - 0 1", false},
      {"8/8/8/2n1k3/8/8/8/2B1K3 w - - 0 1", false},
      {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", false},
      {"8/8/8/4k3/8/8/8/3RK3 w - - 0 1", false},
      {"8/8/8/4k3/8/8/8/3qK3 w - - 0 1", false},
  };
  InitBoardForTests();
  for (const auto &c : cases) {
    SetUpPosition(c.fen);
    EXPECT_EQ(IsInsufficientMaterial(), c.insufficient) << c.fen;
    EXPECT_EQ(GameResultByRules(), c.insufficient ? RESULT_DRAW : GAME_GOES_ON) << c.fen;
  }
}

TEST(Selfplay, TheRulesEndTheGameOnTheBoard) {
  const struct {
    const char *fen;
    const char *line;
    int result;
  } cases[] = {
      {"startpos", "f2f3 e7e5 g2g4 d8h4", RESULT_BLACK_WON},
      {"startpos", "e2e4 f7f6 d2d4 g7g5 d1h5", RESULT_WHITE_WON},
      {"startpos", "e2e4 e7e5", GAME_GOES_ON},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", RESULT_DRAW},               // stalemate
      {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "a1a8", RESULT_WHITE_WON},
      {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "a1a2", GAME_GOES_ON},
      {"startpos", "g1f3 g8f6 f3g1 f6g8", GAME_GOES_ON},                 // the start twice
      {"startpos", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", RESULT_DRAW},  // three times
      {"startpos", "g1f3 g8f6 f3g1 f6g8 e2e4 g8f6 g1f3 f6g8 f3g1", GAME_GOES_ON},  // a pawn moved between
  };
  InitBoardForTests();
  for (const auto &c : cases) {
    SetUpLine(c.fen, c.line);
    EXPECT_EQ(GameResultByRules(), c.result) << c.fen << " " << c.line;
  }
}

namespace {

// Plays `plies` moves that neither capture, nor check, nor stalemate, nor reach a position seen
// before, the first such move in generation order from a place that turns with the ply: a pawn
// move where the game ply is a multiple of `pawnEvery` (0: never), any other piece's move
// elsewhere. Fails the test when none is left.
void WalkWithoutRepeating(int plies, int pawnEvery, std::set<uint64_t> &seen) {
  for (int i = 0; i < plies; i++) {
    bool pawnPly = pawnEvery && gamePly % pawnEvery == 0;
    MoveList list;
    GenerateMoves(list);
    bool moved = false;
    for (int k = 0; k < list.count && !moved; k++) {
      const Move &m = list.moves[(k + 7 * gamePly) % list.count];
      if ((m.flags & FLAG_CAPTURE) || ((board[m.from] & PAWN) != 0) != pawnPly) continue;
      MakeMove(m);
      if (!IsInCheck() && CountLegalMoves() > 0 && seen.insert(PositionKey()).second) {
        moved = true;
        break;
      }
      UnmakeMove();
    }
    ReleaseMoveList(list);
    ASSERT_TRUE(moved) << "no move left at ply " << gamePly << ": " << UnpackPosition(PackPosition(0, RESULT_DRAW));
    ASSERT_FALSE(IsThreefold()) << "ply " << gamePly;
  }
}

}  // namespace

TEST(Selfplay, FiftyQuietMovesAndTheLengthCapAreDraws) {
  const struct {
    const char *what;
    int pawnEvery;
    int drawnAt;
  } cases[] = {
      {"no pawn move nor capture", 0, FIFTY_MOVE_PLIES},
      {"a pawn move every 64 plies", 64, MAX_GAME_PLIES},
  };
  InitBoardForTests();
  for (const auto &c : cases) {
    std::set<uint64_t> seen;
    SetUpPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w - - 0 1");
    WalkWithoutRepeating(c.drawnAt - 1, c.pawnEvery, seen);
    EXPECT_EQ(GameResultByRules(), GAME_GOES_ON) << c.what;
    WalkWithoutRepeating(1, c.pawnEvery, seen);
    ASSERT_EQ(gamePly, c.drawnAt) << c.what;
    EXPECT_EQ(GameResultByRules(), RESULT_DRAW) << c.what;
  }
}

TEST(Selfplay, ScoresAdjudicateWinsAndLateDraws) {
  const struct {
    const char *what;
    std::vector<int> scores;  // White's view, one per ply
    int startPly;
    int result;               // after the last score
    int decidedAt;            // the score that decided (from 0), -1 when none
  } cases[] = {
      {"White far ahead four plies", {1000, 1200, 1500, 1000}, 20, RESULT_WHITE_WON, 3},
      {"Black far ahead four plies", {-999, -1000, -1000, -2000, -1000}, 20, RESULT_BLACK_WON, 4},
      {"a ply below the margin starts again", {1000, 1000, 1000, 999, 1000, 1000, 1000}, 20, GAME_GOES_ON, -1},
      {"the lead changing sides", {1000, 1000, -1000, -1000, 1000, 1000}, 20, GAME_GOES_ON, -1},
      {"near equal twelve plies late on", {10, -10, 0, 5, 3, 2, 1, 0, -4, -7, 9, 10}, 80, RESULT_DRAW, 11},
      {"near equal before ply 80", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 60, GAME_GOES_ON, -1},
      {"counted from ply 80 on", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 70, GAME_GOES_ON, -1},
      {"one score of 11 starts again", {0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0}, 90, GAME_GOES_ON, -1},
  };
  for (const auto &c : cases) {
    Adjudication a = {0, 0};
    int result = GAME_GOES_ON, decidedAt = -1;
    for (size_t i = 0; i < c.scores.size() && result == GAME_GOES_ON; i++) {
      result = AdjudicateGame(a, c.scores[i], c.startPly + (int)i);
      if (result != GAME_GOES_ON) decidedAt = (int)i;
    }
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(decidedAt, c.decidedAt) << c.what;
  }
}
