// Line texts: a node's text is written when the line is printed, after the board has moved on,
// and must read as the move's text in the position it was made from, with the quiescence mark.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "classic/path.h"
#include "support.h"

struct PathTextCase {
  const char *from, *to;
  Piece promotion;
  bool marked;
  const char *text;
};

// Each move is kept as a node and then made; the texts are written at the end, with the mover
// squares emptied or taken over and the other side to move, and the board must be as it was.
TEST(PathText, ReadsAsInThePositionOfItsMoveWithItsMark) {
  const char *fen = "3r2k1/4P3/8/8/8/8/6N1/R3K2R w KQ - 0 1";
  const PathTextCase cases[] = {
      {"e7", "d8", KNIGHT, true, ".e7xd8n"},
      {"g8", "g7", 0, true, ". g8-g7"},
      {"g2", "f4", 0, false, " g2-f4 "},
      {"g7", "f6", 0, false, " g7-f6 "},
      {"e1", "g1", 0, true, ".  0-0 "},
      {"f6", "e7", 0, false, " f6-e7 "},
      {"a1", "a7", 0, false, " a1-a7 "},
  };
  InitBoardForTests();
  SetUpPosition(fen);
  SetTextView(WHITE, false);
  PathMove *nodes[7];
  int n = 0;
  for (const PathTextCase &c : cases) {
    Move move = FindMove(c.from, c.to, c.promotion);
    ASSERT_NE(move.from, 0) << c.from << c.to;
    nodes[n] = NewPathMoveFor(move);
    nodes[n]->marked = c.marked;
    n++;
    MakeMove(move);
  }
  uint8_t before[BOARD_CELLS];
  memcpy(before, board, sizeof before);
  uint8_t side = sideToMove;
  for (int i = 0; i < n; i++) {
    char text[8];
    memset(text, '#', sizeof text);
    WritePathMoveText(nodes[i], text);
    EXPECT_STREQ(text, cases[i].text) << cases[i].from << cases[i].to;
  }
  EXPECT_EQ(memcmp(before, board, sizeof before), 0);
  EXPECT_EQ(sideToMove, side);
  for (int i = 0; i < n; i++) ReleasePath(nodes[i]);
  EXPECT_EQ(pathMovesAllocated, 0);
  SetTextView(BLACK, false);
}
