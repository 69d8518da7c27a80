// The FEN reader: side to move, castling rights and en-passant square with their keys, equal
// to the position reached by playing the moves, and the half-move clock as the start of the
// fifty-move count; malformed texts leave the position alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/draw_rules.h"
#include "board/fen.h"
#include "support.h"

struct FenCase {
  const char *fen;
  const char *line;  // the same position from the start, or null
  int side;
  int rights;
  const char *enPassant;  // null: none
};

TEST(Fen, ValidTextsSetSideRightsAndEnPassantWithTheirKeys) {
  static const FenCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e2e4", BLACK, 15, "e3"},
      {"rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2", "e2e4 c7c5", WHITE, 15, "c6"},
      {"rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKBR1 b Qkq - 3 2", "g1f3 g8f6 h1g1", BLACK, 14, nullptr},
      {"rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQ - 3 3", "e2e4 e7e5 g1f3 e8e7 f3g1", BLACK, 3,
       nullptr},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", nullptr, WHITE, 15, nullptr},
      {"r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1", nullptr, BLACK, 9, nullptr},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr, WHITE, 0, nullptr},
      {"4k3/8/8/8/8/8/8/4K3 b - -", nullptr, BLACK, 0, nullptr},
  };
  InitBoardForTests();
  for (const FenCase &c : cases) {
    if (c.line) {
      SetUpLine("startpos", c.line);
    } else {
      SetUpPosition("startpos");
    }
    uint8_t played[BOARD_CELLS];
    memcpy(played, board, sizeof played);
    HashKey playedKey = hashKeyHistory[gamePly];

    SetUpPosition(c.fen);
    EXPECT_EQ(gamePly, 0) << c.fen;
    EXPECT_EQ(sideToMove, c.side) << c.fen;
    EXPECT_EQ(castlingRights[0], c.rights) << c.fen;
    EXPECT_EQ(enPassantSquare[0], c.enPassant ? SquareNamed(c.enPassant) : NO_EN_PASSANT) << c.fen;
    EXPECT_TRUE(BoardIsConsistent()) << c.fen;
    if (c.line) {
      EXPECT_EQ(memcmp(played, board, sizeof played), 0) << c.fen;
      EXPECT_TRUE(IsSameKey(playedKey, hashKeyHistory[0])) << c.fen << ": key differs from the played line";
    }
  }
}

TEST(Fen, TheHalfMoveClockStartsTheFiftyMoveCount) {
  // The count after the FEN, after one more quiet move, and whether the position after it is
  // drawn by the fifty-move rule; a pawn move starts the count afresh.
  struct Case {
    const char *fen;
    int count;
    bool drawnAfterAQuietMove;
  };
  static const Case cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0, false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", 0, false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 37 60", 37, false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 98 120", 98, false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 99 120", 99, true},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 150 200", FIFTY_MOVE_PLIES, true},  // held at the limit
  };
  InitBoardForTests();
  for (const Case &c : cases) {
    SetUpPosition(c.fen);
    EXPECT_EQ(FiftyMoveCount(), c.count) << c.fen;
    PlayLine("e1d1");
    EXPECT_EQ(FiftyMoveCount(), c.count + 1) << c.fen;
    EXPECT_EQ(IsDrawn(gamePly), c.drawnAfterAQuietMove) << c.fen;
    PlayLine("e8d8 e2e4");
    EXPECT_EQ(FiftyMoveCount(), 0) << c.fen;
    EXPECT_FALSE(IsDrawn(gamePly)) << c.fen;
  }
  // The count of a played line is the count its FEN gives.
  SetUpLine("startpos", "e2e4 e7e5 g1f3 e8e7 f3g1");
  EXPECT_EQ(FiftyMoveCount(), 3);
  SetUpPosition("rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQ - 3 3");
  EXPECT_EQ(FiftyMoveCount(), 3);
}

TEST(Fen, MalformedTextsAreRefusedAndThePositionStays) {
  // Each text with the reason it is refused for.
  static const struct {
    const char *fen, *reason;
  } bad[] = {
      {"", "not four to six fields"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", "not four to six fields"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra", "not four to six fields"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1", "move counter"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 99999999999", "move counter"},
      {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unknown piece letter"},
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rank of wrong length"},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rank too long"},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unknown piece letter"},
      {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "missing rank"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "more than eight ranks"},
      {"rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 16 pieces of one colour"},
      {"rnbqkbnr/pppppppp/p7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 16 pieces of one colour"},
      {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "a side without its king"},
      {"8/8/8/8/8/8/8/8 w - - 0 1", "a side without its king"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNK w kq - 0 1", "a side with two kings"},
      {"rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQq - 0 1", "pawn on a back rank"},
      {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "pawn on a back rank"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "side to move"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1", "side to move"},
      {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "the side not to move is in check"},          // rook on the file
      {"4k3/8/8/1B6/8/8/8/4K3 w - - 0 1", "the side not to move is in check"},         // bishop b5
      {"4k3/3P4/8/8/8/8/8/4K3 w - - 0 1", "the side not to move is in check"},         // pawn d7 strikes e8
      {"4k3/8/3N4/8/8/8/8/4K3 w - - 0 1", "the side not to move is in check"},         // knight d6
      {"8/8/8/8/8/8/4k3/4K3 b - - 0 1", "the side not to move is in check"},           // kings side by side
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", "castling rights"},
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "castling rights"},         // right without its rook
      {"4k3/8/8/8/8/8/8/R3K2R w KQk - 0 1", "castling rights"},     // right without the Black rook
      {"4k2r/8/8/8/8/8/8/R2K3R w Kk - 0 1", "castling rights"},     // the White king left e1
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1", "en-passant square"},  // rank 4
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", "en-passant square"},  // the mover's
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq d6 0 1", "en-passant square"},  // no pawn passed d6
      {"4k3/4p3/8/4p3/8/8/8/4K3 w - e6 0 1", "en-passant square"},  // e7 still holds a pawn
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z6 0 1", "en-passant square"},  // no such square
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6x 0 2", "en-passant square"},
  };
  InitBoardForTests();
  SetUpLine("startpos", "e2e4 c7c5 g1f3");
  uint8_t cells[BOARD_CELLS];
  memcpy(cells, board, sizeof cells);
  PieceEntry lists[2][MAX_PIECES];
  memcpy(lists, pieceList, sizeof lists);
  HashKey key = hashKeyHistory[gamePly];
  uint16_t ply = gamePly;
  uint8_t side = sideToMove, rights = castlingRights[ply];
  uint16_t ep = enPassantSquare[ply];
  int32_t material[2] = {materialSum[0], materialSum[1]};
  int count[2] = {nrPieces[0], nrPieces[1]};
  for (const auto &c : bad) {
    const char *fen = c.fen;
    const char *reason = nullptr;
    testing::internal::CaptureStdout();
    bool accepted = SetupFen(fen, &reason);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(accepted) << fen;
    EXPECT_EQ(reason ? std::string(reason) : "(none)", c.reason) << fen;
    EXPECT_EQ(out, "") << fen << ": the board tells its caller, it prints nothing";
    EXPECT_EQ(memcmp(cells, board, sizeof cells), 0) << fen;
    EXPECT_EQ(memcmp(lists, pieceList, sizeof lists), 0) << fen;
    EXPECT_EQ(gamePly, ply) << fen;
    EXPECT_TRUE(IsSameKey(hashKeyHistory[ply], key)) << fen;
    EXPECT_EQ(sideToMove, side) << fen;
    EXPECT_EQ(castlingRights[ply], rights) << fen;
    EXPECT_EQ(enPassantSquare[ply], ep) << fen;
    EXPECT_EQ(materialSum[0], material[0]) << fen;
    EXPECT_EQ(materialSum[1], material[1]) << fen;
    EXPECT_EQ(nrPieces[0], count[0]) << fen;
    EXPECT_EQ(nrPieces[1], count[1]) << fen;
  }
  EXPECT_TRUE(BoardIsConsistent());
}

// The attack test looks along lines and stops at the first piece: a shielded king, a slider
// off the king's lines and a check of the side to move itself are all legal.
TEST(Fen, PositionsWithoutACheckOfTheSideNotToMoveAreAccepted) {
  static const char *const good[] = {
      "4k3/4p3/8/8/8/8/8/4R1K1 w - - 0 1",  // the pawn on e7 shields the king from the rook
      "4k3/8/8/8/8/8/8/B3K3 b - - 0 1",     // the bishop's diagonal misses e8
      "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1",    // the side to move may be in check
      "4k3/8/8/8/4n3/8/8/4K3 w - - 0 1",    // a knight four ranks away
      "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
  };
  InitBoardForTests();
  for (const char *fen : good) {
    const char *reason = "(unset)";
    EXPECT_TRUE(SetupFen(fen, &reason)) << fen << ": " << (reason ? reason : "");
    EXPECT_EQ(reason, nullptr) << fen;
    EXPECT_TRUE(BoardIsConsistent()) << fen;
  }
}

TEST(Fen, TheWrittenTextReadsBackToTheSamePositionAndKey) {
  // A position set up by a FEN and a line played from it, and the text the writer gives then.
  struct Case {
    const char *fen;
    const char *line;  // may be empty
    const char *written;
  };
  static const Case cases[] = {
      {"startpos", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"startpos", "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {"startpos", "e2e4 c7c5 g1f3", "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
      {"startpos", "g1f3 g8f6 h1g1 h8g8", "rnbqkbr1/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKBR1 w Qq - 4 3"},
      {"startpos", "e2e4 e7e5 e1e2 e8e7", "rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR w - - 2 3"},
      {"startpos", "e2e4 d7d5 e4d5 d8d5", "rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 5 40", "", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 5 40"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Qk - 17 9", "", "r3k2r/8/8/8/8/8/8/R3K2R b Qk - 17 9"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 30", "", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 30"},
      {"4k3/2p5/8/8/8/8/8/4K3 b - - 12 50", "c7c5", "4k3/8/8/2p5/8/8/8/4K3 w - c6 0 51"},
      {"4k3/8/8/8/8/8/8/4K3 b - -", "", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 99 120", "e1d1", "4k3/8/8/8/8/8/4P3/3K4 b - - 100 120"},
      {"7k/1P6/8/8/8/8/8/K7 w - - 3 70", "b7b8", "1Q5k/8/8/8/8/8/8/K7 b - - 0 70"},
  };
  InitBoardForTests();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " + " + c.line);
    SetUpLine(c.fen, c.line);
    char fen[FEN_SIZE];
    WriteFen(fen);
    EXPECT_STREQ(fen, c.written);
    uint8_t played[BOARD_CELLS];
    memcpy(played, board, sizeof played);
    HashKey playedKey = hashKeyHistory[gamePly];
    int side = sideToMove, rights = castlingRights[gamePly], ep = enPassantSquare[gamePly], clock = FiftyMoveCount();
    // Read back: the same board, side, rights, en-passant square, clock and key, and the same text.
    ASSERT_TRUE(SetupFen(fen));
    EXPECT_EQ(memcmp(played, board, sizeof played), 0);
    EXPECT_EQ(sideToMove, side);
    EXPECT_EQ(castlingRights[0], rights);
    EXPECT_EQ(enPassantSquare[0], ep);
    EXPECT_EQ(FiftyMoveCount(), clock);
    EXPECT_TRUE(IsSameKey(hashKeyHistory[0], playedKey));
    char again[FEN_SIZE];
    WriteFen(again);
    EXPECT_STREQ(again, fen);
  }
}
