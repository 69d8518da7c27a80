// Chess960 on the board: the castling fields of a FEN (rook files and KQkq as the outermost
// rooks), castling moves made and taken back with every derived value, and the move-tree counts
// of the table that tools/make_960_perft.py wrote from another engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/bitboards.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "support.h"

namespace {

// Chess960 on for the test's positions, off again after it.
class Chess960Test : public testing::Test {
 protected:
  void SetUp() override {
    InitBoardForTests();
    chess960 = true;
  }
  void TearDown() override { chess960 = false; }
};

struct CastlingFieldCase {
  const char *fen;
  uint8_t rights;      // 0 with rooks "" when the FEN is refused
  const char *rooks;   // the rook squares of the rights held, White short to Black long
};

// The rook squares of the rights held, in right order, each followed by a blank.
std::string RightRooks() {
  std::string text;
  for (int i = 0; i < NR_CASTLINGS; i++)
    if (castlingRights[gamePly] & (1u << i)) text += SquareName(castlingPlan.rookFrom[i]) + " ";
  return text;
}

TEST_F(Chess960Test, CastlingFieldsNameTheirRooks) {
  static const CastlingFieldCase cases[] = {
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 15, "h1 f1 h8 f8 "},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 15, "h1 f1 h8 f8 "},
      {"rk2r3/ppp2ppp/b7/8/B7/8/PPP2PPP/1R2K2R w HBea - 0 1", 15, "h1 b1 e8 a8 "},
      {"1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R w HDhd - 0 1", 15, "h1 d1 h8 d8 "},
      {"1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R w KQkq - 0 1", 15, "h1 b1 h8 b8 "},
      {"1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R w Dk - 0 1", 6, "d1 h8 "},
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/RK5R w A - 0 1", 2, "a1 "},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 15, "h1 a1 h8 a8 "},
      {"3rkr2/pppppppp/8/8/8/8/PPPPPPPP/2KR1R2 w FD - 0 1", 0, ""},  // two rooks for one right
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KB - 0 1", 0, ""},     // no rook on b1
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/RK6 w K - 0 1", 0, ""},       // no rook towards h
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KX - 0 1", 0, ""},     // no such letter
      {"4k3/8/8/8/8/8/4K3/R6R w HA - 0 1", 0, ""},                    // king off its back rank
  };
  for (const CastlingFieldCase &c : cases) {
    bool ok = SetupFen(c.fen);
    EXPECT_EQ(ok, c.rights != 0) << c.fen;
    if (!ok) continue;
    EXPECT_EQ(castlingRights[0], c.rights) << c.fen;
    EXPECT_EQ(RightRooks(), c.rooks) << c.fen;
    EXPECT_TRUE(BoardStructureIsConsistent()) << c.fen;
  }
  chess960 = false;  // normal chess reads only KQkq with the corner rooks
  EXPECT_FALSE(SetupFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"));
  EXPECT_FALSE(SetupFen("1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R w KQkq - 0 1"));
}

struct CastleCase {
  const char *fen;
  const char *king;      // where the king starts
  const char *kingTo, *rookFrom, *rookTo;
};

TEST_F(Chess960Test, CastlingIsMadeAndTakenBackWithEveryValue) {
  static const CastleCase cases[] = {
      {"1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1", "g1", "g1", "h1", "f1"},      // king stays
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", "b1", "c1", "a1", "d1"},        // rook beside
      {"2r2kr1/pppppppp/8/8/8/8/PPPPPPPP/2R2KR1 w GCgc - 0 1", "f1", "g1", "g1", "f1"},    // they swap
      {"2r2kr1/pppppppp/8/8/8/8/PPPPPPPP/2R2KR1 w GCgc - 0 1", "f1", "c1", "c1", "d1"},    // king on rook's
      {"1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R w HDhd - 0 1", "e1", "c1", "d1", "d1"},  // rook stays
      {"1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R b HDhd - 0 1", "e8", "c8", "d8", "d8"},
      {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/RK5R b HAha - 0 1", "g8", "g8", "h8", "f8"},
  };
  for (const CastleCase &c : cases) {
    SetUpPosition(c.fen);
    Move castle = {0, 0, 0, 0, 0};
    MoveList list;
    GenerateMoves(list);
    for (int i = 0; i < list.count; i++)
      if ((list.moves[i].flags & CASTLING_FLAGS) && list.moves[i].to == SquareNamed(c.kingTo)) castle = list.moves[i];
    ReleaseMoveList(list);
    ASSERT_NE(castle.flags, 0) << c.fen << " to " << c.kingTo;
    EXPECT_EQ(castle.from, SquareNamed(c.king));
    EXPECT_TRUE(IsLegalMove(castle)) << c.fen;
    int side = sideToMove;
    uint8_t cells[BOARD_CELLS];
    memcpy(cells, board, sizeof board);
    HashKey key = hashKeyHistory[gamePly];
    uint64_t colours[2] = {colourBits[0], colourBits[1]};
    MakeMove(castle);
    EXPECT_TRUE(BoardStructureIsConsistent()) << c.fen;
    EXPECT_EQ(board[SquareNamed(c.kingTo)], KING | side) << c.fen;
    EXPECT_EQ(board[SquareNamed(c.rookTo)], ROOK | side) << c.fen;
    EXPECT_EQ(kingSquare[side], SquareNamed(c.kingTo)) << c.fen;
    EXPECT_EQ(castlingRights[gamePly] & (side == WHITE ? 3 : 12), 0) << c.fen;
    EXPECT_FALSE(IsAttacked(kingSquare[side], side ^ 1)) << c.fen;
    UnmakeMove();
    EXPECT_EQ(memcmp(cells, board, sizeof board), 0) << c.fen;
    EXPECT_TRUE(IsSameKey(key, hashKeyHistory[gamePly])) << c.fen;
    EXPECT_EQ(colourBits[0], colours[0]) << c.fen;
    EXPECT_EQ(colourBits[1], colours[1]) << c.fen;
    EXPECT_TRUE(BoardStructureIsConsistent()) << c.fen;
  }
}

// The castlings that a line onto the king's squares forbids: through an attacked square, onto
// one, or onto one that only the castling rook hid.
TEST_F(Chess960Test, CastlingIsRefusedThroughOrIntoAttack) {
  struct Refused {
    const char *fen, *kingTo;
  };
  static const Refused cases[] = {
      {"rk2r3/ppp2ppp/b7/8/B7/8/PPP2PPP/1R2K2R w HBea - 0 1", "g1"},  // f1 attacked
      {"rk2r3/ppp1pppp/8/8/B7/8/PPP2PPP/1R2K2R b HBea - 0 1", "g8"},  // e8, the rook's square
      {"4k3/8/8/8/8/8/8/qRK4R w HB - 0 1", "c1"},                     // the b1 rook hid a1's line
      {"1k6/8/8/8/8/8/8/r1RK3R w HC - 0 1", "c1"},                    // lands on the attacked c1
  };
  for (const Refused &c : cases) {
    SetUpPosition(c.fen);
    MoveList list;
    GenerateMoves(list);
    for (int i = 0; i < list.count; i++)
      EXPECT_FALSE((list.moves[i].flags & CASTLING_FLAGS) && list.moves[i].to == SquareNamed(c.kingTo)) << c.fen;
    ReleaseMoveList(list);
  }
}

// A sample of the table (every count of depth 3 or less, every 40th of depth 4), with the engine's
// own perft tool.
TEST(Chess960Perft, TheTableSampleMatches) {
  std::string out = RunProgram(MORVALA_PERFT_BINARY, {"--960", "--table", std::string(MORVALA_SOURCE_DIR) +
                                                                              "/tests/data/chess960_perft.txt",
                                                      "--every", "40"});
  int checked = 0, wrong = -1;
  size_t at = out.find("counts checked");
  ASSERT_NE(at, std::string::npos) << out;
  size_t start = out.rfind(": ", at);
  ASSERT_EQ(sscanf(out.c_str() + start + 2, "%d counts checked, %d wrong", &checked, &wrong), 2) << out;
  EXPECT_EQ(wrong, 0) << out;
  EXPECT_GE(checked, 1000) << out;  // all 960 arrays at depth 2 among them
}

// The writer gives the rights of rooks off the corners as their files, which read back to the
// same rooks and key; with the rooks in the corners it keeps KQkq.
TEST_F(Chess960Test, TheWrittenCastlingFieldNamesTheRooksOffTheCorners) {
  static const char *const cases[][2] = {
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
       "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"},
      {"rkrnbbqn/pppppppp/8/8/8/8/PPPPPPPP/RKRNBBQN w KQkq - 0 1",
       "rkrnbbqn/pppppppp/8/8/8/8/PPPPPPPP/RKRNBBQN w CAca - 0 1"},
      {"1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R w Dk - 0 1", "1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R w Dh - 0 1"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    ASSERT_TRUE(SetupFen(c[0]));
    std::string rooks = RightRooks();
    HashKey key = hashKeyHistory[gamePly];
    char fen[FEN_SIZE];
    WriteFen(fen);
    EXPECT_STREQ(fen, c[1]);
    ASSERT_TRUE(SetupFen(fen));
    EXPECT_EQ(RightRooks(), rooks);
    EXPECT_TRUE(IsSameKey(hashKeyHistory[gamePly], key));
  }
}

}  // namespace
