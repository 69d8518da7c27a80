// The FEN reader: side to move, castling rights and en-passant square with their keys, equal
// to the position reached by playing the moves; malformed texts leave the position alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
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

TEST(Fen, MalformedTextsAreRefusedAndThePositionStays) {
  static const char *const bad[] = {
      "",
      "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // unknown letter
      "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // short rank
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // long rank
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // digit too large
      "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // seven ranks
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",  // nine ranks
      "rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // 17 White pieces
      "rnbqkbnr/pppppppp/p7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // 17 Black pieces
      "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",      // no Black king
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNK w kq - 0 1",      // two White kings
      "rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQq - 0 1",     // pawn on the last rank
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                 // no side to move
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",    // bad side
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",    // bad castling letter
      "4k3/8/8/8/8/8/8/4K3 w K - 0 1",                               // right without its rook
      "4k3/8/8/8/8/8/8/R3K2R w KQk - 0 1",                           // right without the Black rook
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1",   // en passant on rank 4
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", // en passant of the mover
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq d6 0 1",   // no pawn passed d6
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z6 0 1",   // no such square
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
  for (const char *fen : bad) {
    testing::internal::CaptureStdout();
    bool accepted = SetupFen(fen);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(accepted) << fen;
    EXPECT_FALSE(out.empty()) << fen << ": refused without a message";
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
