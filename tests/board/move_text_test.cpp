// The seven-character move text: separators by who is to move and force mode, castling texts
// by the engine's colour, and the promotion letter.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "board/move_text.h"
#include "support.h"

// Drives WriteMoveText through a table of moves, each row giving a position, a move, the engine's
// colour and the force flag, and compares the result with a fixed text. For each row the test sets
// up the position, sets the text view, lets FindMove supply the complete move record and then
// writes the text. Two more checks cover the text's length and captureChar, the separator left
// behind in shared state.
struct TextCase {
  const char *fen;
  const char *from, *to;
  Piece promotion;  // type only; 0 when the move does not promote
  int engine;       // engineSide
  int force;        // forceMode
  const char *text;
};

TEST(MoveText, EveryKindOfMove) {
  const char *white = "r3k2r/8/8/3p4/4P3/8/3P2N1/R3K2R w KQkq - 0 1";
  const char *black = "r3k2r/8/8/3p4/4P3/8/3P2N1/R3K2R b KQkq - 0 1";
  const char *enPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
  const char *promotion = "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1";
  const TextCase cases[] = {
      {white, "d2", "d4", 0, WHITE, 0, " d2-d4 "},
      {white, "g2", "f4", 0, WHITE, 0, " g2-f4 "},
      {white, "e4", "d5", 0, WHITE, 0, " e4xd5 "},
      {white, "e4", "d5", 0, WHITE, 1, " e4-d5 "},
      {white, "e4", "d5", 0, BLACK, 0, " e4-d5 "},
      {white, "e1", "g1", 0, WHITE, 0, "  0-0  "},
      {white, "e1", "c1", 0, WHITE, 0, " 0-0-0 "},
      {white, "e1", "g1", 0, WHITE, 1, "  0-0  "},
      {white, "e1", "g1", 0, BLACK, 0, " e1-g1 "},
      {white, "e1", "c1", 0, BLACK, 1, " e1-c1 "},
      {black, "e8", "g8", 0, WHITE, 0, " e8-g8 "},
      {black, "e8", "c8", 0, WHITE, 0, " e8-c8 "},
      {black, "e8", "c8", 0, BLACK, 0, " 0-0-0 "},
      {black, "d5", "e4", 0, BLACK, 0, " d5xe4 "},
      {black, "d5", "e4", 0, BLACK, 1, " d5-e4 "},
      {black, "a8", "a1", 0, BLACK, 0, " a8xa1 "},
      {enPassant, "e5", "d6", 0, WHITE, 0, " e5xd6 "},
      {enPassant, "e5", "d6", 0, BLACK, 0, " e5-d6 "},
      {promotion, "e7", "e8", QUEEN, WHITE, 0, " e7-e8q"},
      {promotion, "e7", "e8", KNIGHT, WHITE, 0, " e7-e8n"},
      {promotion, "e7", "e8", ROOK, BLACK, 0, " e7-e8r"},
      {promotion, "e7", "e8", BISHOP, BLACK, 1, " e7-e8b"},
      {promotion, "e7", "d8", QUEEN, WHITE, 0, " e7xd8q"},
      {promotion, "e7", "d8", KNIGHT, WHITE, 1, " e7-d8n"},
  };
  InitBoardForTests();
  for (const TextCase &c : cases) {
    SetUpPosition(c.fen);
    SetTextView((uint8_t)c.engine, c.force != 0);
    Move move = FindMove(c.from, c.to, c.promotion);
    // FindMove reports no match with a from square of 0, which is no board square.
    ASSERT_NE(move.from, 0) << c.fen << " " << c.from << c.to;
    char text[8];
    // Non-zero filler, so the closing zero at text[7] has to come from WriteMoveText and not from
    // a buffer that was already clear.
    memset(text, '#', sizeof text);
    WriteMoveText(move, text);
    EXPECT_STREQ(text, c.text) << c.fen << " engine " << c.engine << " force " << c.force;
    EXPECT_EQ(strlen(text), 7u);
    // captureChar follows the view and the side to move, not the move: for d2-d4 with White as the
    // engine it is 'x' although the text shows '-'.
    char separator = c.engine == sideToMove && !c.force ? 'x' : '-';
    EXPECT_EQ(captureChar, separator) << c.text;
  }
  // The view is shared state and would otherwise keep the last row's settings for later tests.
  SetTextView(BLACK, false);
}
