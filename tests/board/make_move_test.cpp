// Making and unmaking moves: the en-passant square and its key, castling rights lost through
// the corner squares and king moves, the castling rook and incentive, the capture terms of
// the piece-square sums, and the game record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/position_values.h"
#include "classic/eval.h"
#include "support.h"

// The piece-square value of a piece on a square, from its colour's table.
static int T(Piece piece, const char *square) { return GetEvalTable(piece, piece & 1)[SquareNamed(square)]; }

// Takes the first key by value and hands the changed copy back, so calls can be nested into one
// expression and the starting key stays as it was for the comparison after the last UnmakeMove.
static HashKey Xor(HashKey a, const HashKey &b) {
  XorKey(a, b);
  return a;
}

// Plays four plies and takes them back, checking the entries kept per ply: the en-passant square,
// the last irreversible ply and the key, which is rebuilt by hand from the hash tables and must
// match what MakeMove keeps incrementally.
TEST(MakeMove, DoubleStepSetsTheEnPassantSquareForOnePly) {
  InitBoardForTests();
  SetUpPosition("startpos");
  HashKey start = hashKeyHistory[0];

  MakeMove(FindMove("e2", "e4"));
  EXPECT_EQ(enPassantSquare[1], SquareNamed("e3"));
  EXPECT_EQ(lastIrreversiblePly[1], 1);
  EXPECT_EQ(lastMoveTo, SquareNamed("e4"));
  // Four terms lead from the start key to the one after e2-e4: the pawn leaves e2, the pawn
  // arrives on e4, the en-passant file comes in, and movedHash switches the side to move. Index 5
  // is the e-file, counted from a = 1. The file term is expected although no Black pawn stands
  // next to e4 to make use of it.
  HashKey afterE4 = Xor(Xor(Xor(Xor(start, pawnHashTable[WHITE][SquareNamed("e2")]),
                                pawnHashTable[WHITE][SquareNamed("e4")]),
                            enPassantHashTable[5]),
                        movedHash);
  EXPECT_TRUE(IsSameKey(hashKeyHistory[1], afterE4));

  // A quiet reply ends the en-passant chance, so the same file term is XORed a second time and
  // cancels out. The knight move is reversible, which is why the entry for ply 2 still names ply
  // 1, the pawn move.
  MakeMove(FindMove("g8", "f6"));
  EXPECT_EQ(enPassantSquare[2], NO_EN_PASSANT);
  EXPECT_EQ(lastIrreversiblePly[2], 1);
  HashKey afterNf6 = Xor(Xor(Xor(Xor(afterE4, knightHashTable[BLACK][SquareNamed("g8")]),
                                 knightHashTable[BLACK][SquareNamed("f6")]),
                             enPassantHashTable[5]),
                         movedHash);
  EXPECT_TRUE(IsSameKey(hashKeyHistory[2], afterNf6));
  EXPECT_TRUE(BoardIsConsistent());

  MakeMove(FindMove("b1", "c3"));
  EXPECT_EQ(lastIrreversiblePly[3], 1);
  MakeMove(FindMove("f6", "e4"));  // a capture is irreversible too
  EXPECT_EQ(lastIrreversiblePly[4], 4);

  // lastMoveTo has to go back to the target of the move before the one taken back: undoing the
  // capture on e4 gives c3, undoing the two knight moves gives e4 from the first ply, and with no
  // move left it is 0.
  UnmakeMove();
  EXPECT_EQ(lastMoveTo, SquareNamed("c3"));
  UnmakeMove();
  UnmakeMove();
  EXPECT_EQ(lastMoveTo, SquareNamed("e4"));
  UnmakeMove();
  EXPECT_EQ(lastMoveTo, 0);
  EXPECT_EQ(gamePly, 0);
  EXPECT_TRUE(IsSameKey(hashKeyHistory[0], start));
  EXPECT_TRUE(BoardIsConsistent());
}

// One move from a position with all four rights. The rights are a bit sum: White short 1, White
// long 2, Black short 4, Black long 8.
struct RightsCase {
  const char *what;
  const char *fen;
  const char *from, *to;
  int rights;  // after the move, from 15
};

TEST(MakeMove, CastlingRightsGoWithCornerSquaresAndKingMoves) {
  // The expected value is 15 less the bits lost. A capture on h8 costs Black 4 and leaves 11,
  // whatever piece takes. The rook going from a8 to a1 touches two corners at once, losing 8 for
  // the one it leaves and 2 for the one it takes, which leaves 5. A king move, castling included,
  // drops both bits of its side: 12 for White, 3 for Black.
  static const RightsCase cases[] = {
      {"a bishop takes the rook on h8", "r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "b2", "h8", 11},
      {"a knight takes the rook on h8", "r3k2r/8/6N1/8/8/8/8/R3K2R w KQkq - 0 1", "g6", "h8", 11},
      {"the rook leaves a1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1", "a2", 13},
      {"the rook leaves h1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1", "h5", 14},
      {"the rook on a8 takes the rook on a1", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8", "a1", 5},
      {"the White king steps aside", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "f1", 12},
      {"the Black king steps aside", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "d8", 3},
      {"White castles short", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "g1", 12},
      {"Black castles long", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "c8", 3},
      {"a quiet move keeps all rights", "r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "b2", "c3", 15},
  };
  InitBoardForTests();
  for (const RightsCase &c : cases) {
    SetUpPosition(c.fen);
    // Every expected value counts down from 15, so a position that starts with fewer rights would
    // make the checks below meaningless; hence the assertion.
    ASSERT_EQ(castlingRights[0], 15) << c.what;
    MakeMove(FindMove(c.from, c.to));
    EXPECT_EQ(castlingRights[1], c.rights) << c.what;
    EXPECT_TRUE(BoardIsConsistent()) << c.what << ": the key does not match the rights";
    UnmakeMove();
    EXPECT_EQ(castlingRights[0], 15) << c.what;
    EXPECT_TRUE(BoardIsConsistent()) << c.what;
  }
}

struct CastlingCase {
  const char *what;
  const char *fen;
  const char *kingFrom, *kingTo, *rookFrom, *rookTo;
  // The value put into castlingIncentive for this case; the bonus below is the part of it the move
  // should earn.
  int incentive;
  int bonus;  // what the move adds to the mover's sum besides the table values
};

TEST(MakeMove, CastlingMovesTheRookAndAddsTheIncentive) {
  // Short castling earns the whole incentive, long castling half of it. The two odd cases fix the
  // rounding of that half: 81 gives 40 and -81 gives -40, so it goes towards zero, where an
  // arithmetic shift to the right would turn -81 into -41.
  static const CastlingCase cases[] = {
      {"White short", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "g1", "h1", "f1", 80, 80},
      {"White long", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "c1", "a1", "d1", 80, 40},
      {"Black short", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "g8", "h8", "f8", 80, 80},
      {"Black long", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "c8", "a8", "d8", 80, 40},
      {"long with an odd incentive", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "c1", "a1", "d1", 81, 40},
      {"long with a negative odd incentive", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "c1", "a1", "d1",
       -81, -40},
  };
  InitBoardForTests();
  for (const CastlingCase &c : cases) {
    SetUpPositionWithTables(c.fen);
    castlingIncentive = c.incentive;
    int s = sideToMove;
    Piece king = (Piece)(KING | s), rook = (Piece)(ROOK | s);
    uint16_t before[2] = {pieceSquareSum[0], pieceSquareSum[1]};
    // Looked up before the move, because castling must keep the rook in the same entry of the
    // piece list. Only the square in that entry and the index at the rook's new square may change.
    int rookEntry = pieceListIndex[SquareNamed(c.rookFrom)];
    MakeMove(FindMove(c.kingFrom, c.kingTo));
    EXPECT_EQ(board[SquareNamed(c.kingTo)], king) << c.what;
    EXPECT_EQ(board[SquareNamed(c.rookTo)], rook) << c.what;
    EXPECT_EQ(board[SquareNamed(c.rookFrom)], 0) << c.what;
    EXPECT_EQ(board[SquareNamed(c.kingFrom)], 0) << c.what;
    EXPECT_EQ(pieceList[s][rookEntry].square, SquareNamed(c.rookTo)) << c.what;
    EXPECT_EQ(pieceListIndex[SquareNamed(c.rookTo)], rookEntry) << c.what;
    EXPECT_EQ(kingSquare[s], SquareNamed(c.kingTo)) << c.what;
    int tables = T(king, c.kingTo) - T(king, c.kingFrom) + T(rook, c.rookTo) - T(rook, c.rookFrom);
    // The sums are unsigned 16-bit values that may wrap, so both sides are cut to 16 bits before
    // they are compared. A change of -20 appears as 65516 on either side.
    EXPECT_EQ((uint16_t)(pieceSquareSum[s] - before[s]), (uint16_t)(tables + c.bonus)) << c.what;
    EXPECT_EQ(pieceSquareSum[s ^ 1], before[s ^ 1]) << c.what;
    EXPECT_TRUE(BoardIsConsistent()) << c.what;
    UnmakeMove();
    EXPECT_EQ(pieceSquareSum[s], before[s]) << c.what;
    EXPECT_EQ(board[SquareNamed(c.rookFrom)], rook) << c.what;
    EXPECT_EQ(board[SquareNamed(c.rookTo)], 0) << c.what;
    EXPECT_TRUE(BoardIsConsistent()) << c.what;
  }
  ResetEvalState();  // the built-in incentive again
}

struct CaptureCase {
  const char *what;
  const char *fen;
  const char *from, *to;
  // Differs from `to` in the en-passant cases: the pawn moving e5-d6 removes the one on d5.
  const char *victimSquare;
  Piece victim;
  Piece arriving;  // the piece that stands on `to` afterwards
  int bonus;       // captureBonus in force
  // False for en passant, where the victim's side loses the table value alone and captureBonus
  // stays out of the sum.
  bool bonusCharged;
};

TEST(MakeMove, CapturesChargeTheVictimsSums) {
  // The first two cases are the same capture under bonus 30 and bonus 80, so a bonus fixed in the
  // code instead of read from captureBonus would fail one of them. The en-passant cases use 80 as
  // well, to make a bonus charged by mistake stand out.
  static const CaptureCase cases[] = {
      {"pawn takes pawn", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", "d5", PAWN, PAWN | WHITE, 30, true},
      {"pawn takes pawn, raised bonus", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", "d5", PAWN,
       PAWN | WHITE, 80, true},
      {"en passant: the table value only", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", "d5", PAWN,
       PAWN | WHITE, 80, false},
      {"Black en passant", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4", "d3", "d4", PAWN | WHITE, PAWN, 80,
       false},
      {"promotion by capture", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "b8", "b8", ROOK, QUEEN | WHITE, 30,
       true},
      {"queen takes knight", "4k3/8/8/8/8/2n5/8/Q3K3 w - - 0 1", "a1", "c3", "c3", KNIGHT, QUEEN | WHITE, 30,
       true},
  };
  InitBoardForTests();
  for (const CaptureCase &c : cases) {
    SetUpPositionWithTables(c.fen);
    captureBonus = c.bonus;
    int s = sideToMove, o = s ^ 1;
    // Read before the move, since a promotion puts another piece on the target square and the
    // pawn's code would be lost.
    Piece mover = board[SquareNamed(c.from)];
    uint16_t sums[2] = {pieceSquareSum[0], pieceSquareSum[1]};
    int32_t material[2] = {materialSum[0], materialSum[1]};
    int victims = nrPieces[o];
    MakeMove(FindMove(c.from, c.to));
    // After en passant the victim's square must be empty; after other captures it holds the
    // arriving piece. The std::string makes this a comparison of texts, as two char pointers would
    // be compared by address.
    EXPECT_EQ(board[SquareNamed(c.victimSquare)], c.victimSquare == std::string(c.to) ? c.arriving : 0)
        << c.what;
    EXPECT_EQ(board[SquareNamed(c.to)], c.arriving) << c.what;
    EXPECT_EQ(nrPieces[o], victims - 1) << c.what;
    EXPECT_EQ(materialSum[o], material[o] - pieceValue[c.victim]) << c.what;
    // The mover's material changes by promotion alone: arriving and moving piece cancel out in an
    // ordinary capture, while a7xb8 adds a queen and removes a pawn.
    EXPECT_EQ(materialSum[s], material[s] + pieceValue[c.arriving] - pieceValue[mover]) << c.what;
    int victimTerm = T(c.victim, c.victimSquare) + (c.bonusCharged ? c.bonus : 0);
    EXPECT_EQ(pieceSquareSum[o], (uint16_t)(sums[o] - victimTerm)) << c.what;
    EXPECT_EQ(pieceSquareSum[s], (uint16_t)(sums[s] + T(c.arriving, c.to) - T(mover, c.from))) << c.what;
    EXPECT_TRUE(BoardIsConsistent()) << c.what;
    UnmakeMove();
    EXPECT_EQ(pieceSquareSum[0], sums[0]) << c.what;
    EXPECT_EQ(pieceSquareSum[1], sums[1]) << c.what;
    EXPECT_EQ(materialSum[0], material[0]) << c.what;
    EXPECT_EQ(materialSum[1], material[1]) << c.what;
    EXPECT_EQ(board[SquareNamed(c.victimSquare)], c.victim) << c.what;
    EXPECT_EQ(board[SquareNamed(c.from)], mover) << c.what;
    EXPECT_TRUE(BoardIsConsistent()) << c.what;
  }
  ResetEvalState();  // the built-in capture bonus again
}

// The record outlives UnmakeMove. Remaking the recorded move at a ply keeps its text and what
// follows it; a different move overwrites the entry and cuts the record there.
TEST(MakeMove, GameRecordKeepsTheTextOfAMoveMadeAgain) {
  InitBoardForTests();
  SetUpPosition("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  SetTextView(WHITE, false);
  Move capture = FindMove("e4", "d5");
  MakeMove(capture);
  MakeMove(FindMove("e8", "e7"));
  EXPECT_STREQ(RecordedMoveText(0), " e4xd5 ");
  EXPECT_STREQ(RecordedMoveText(1), " e8-e7 ");
  EXPECT_EQ(movesRecorded, 2);
  UnmakeMove();
  UnmakeMove();

  // The same move again: the text written first stays, though it would now read " e4-d5 ".
  SetTextView(WHITE, true);
  MakeMove(capture);
  EXPECT_STREQ(RecordedMoveText(0), " e4xd5 ");
  EXPECT_TRUE(IsSameMove(movesPlayed[0], capture));
  // Still 2 with one move on the board: taking back did not shorten the record, and repeating
  // e4xd5 leaves the entry for e8-e7 in place.
  EXPECT_EQ(movesRecorded, 2);
  UnmakeMove();

  // Another move at ply 0 replaces the text and drops the rest of the record.
  Move push = FindMove("e4", "e5");
  MakeMove(push);
  EXPECT_STREQ(RecordedMoveText(0), " e4-e5 ");
  EXPECT_TRUE(IsSameMove(movesPlayed[0], push));
  EXPECT_EQ(movesRecorded, 1);
  UnmakeMove();
  EXPECT_EQ(movesRecorded, 1);
  SetTextView(BLACK, false);
}
