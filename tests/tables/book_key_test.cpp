// The opening book's key of the position: the format's published example keys, the same key
// from a FEN as from the moves that reach it, and the en-passant file keyed only where a pawn
// of the side to move could capture.
#include <gtest/gtest.h>

#include <cstdint>

#include "support.h"
#include "tables/book.h"

TEST(BookKey, PublishedPositionsGiveTheirKeys) {
  // The first three rows are the keys the book format lists; the rest are further well-known keys
  // of the format, which cover a possible capture en passant for either colour and the king's
  // moves that give up both castling rights of each side.
  struct Case {
    const char *line;
    uint64_t key;
  } cases[] = {
      {"", 0x463b96181691fc9cull},
      {"e2e4", 0x823c9b50fd114196ull},
      {"e2e4 d7d5", 0x0756b94461c50fb0ull},
      {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ull},
      {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ull},
      {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ull},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ull},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ull},
  };
  InitBoardForTests();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    SetUpLine("startpos", c.line);
    EXPECT_EQ(BookKey(), c.key);
  }
}

TEST(BookKey, AFenGivesTheKeyOfTheMovesThatReachIt) {
  // The engine keeps an en-passant square after every double step; the book keys it only where
  // the capture is there (the e3 square after 1.e4 is not, the f6 square below is).
  struct Case {
    const char *line;
    const char *fen;
    const char *fenWithoutEnPassant;  // the same position without the square; null: keys differ
  } cases[] = {
      {"e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", nullptr},
      {"g1f3 g8f6 f3g1 f6g8", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 3", nullptr},
      {"e2e4 e7e5 e1e2 e8e7", "rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR w - - 2 3", nullptr},
  };
  InitBoardForTests();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    SetUpLine("startpos", c.line);
    uint64_t played = BookKey();
    SetUpPosition(c.fen);
    EXPECT_EQ(BookKey(), played);
    if (c.fenWithoutEnPassant) {
      SetUpPosition(c.fenWithoutEnPassant);
      EXPECT_EQ(BookKey(), played);
    }
  }
  // Where a capture is possible the square changes the key by exactly its file's number.
  SetUpPosition("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
  uint64_t withSquare = BookKey();
  SetUpPosition("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
  EXPECT_EQ(withSquare ^ BookKey(), bookKeyNumbers[772 + 5]);
}
