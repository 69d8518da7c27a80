// The empty board, the geometry and packing tables, piece placement and the start position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/bitboards.h"
#include "board/board.h"
#include "board/hash_keys.h"
#include "board/position_values.h"
#include "support.h"

// Checks the board's lookup tables against hand-written squares, then the state left by
// ResetBoard, SetupStartPosition and PlacePiece, and last the two consistency checks against
// deliberately broken positions. The small helpers turn square names, table rows and bit sets into
// plain int vectors, so one comparison serves every table. All tests work on the same shared
// position and piece values, so each begins with InitBoardForTests and sets up what it needs
// before looking at the board.
static std::vector<int> Squares(std::initializer_list<const char *> names) {
  std::vector<int> v;
  // A null name becomes 0, the tables' mark for an unused slot. This lets an expected row keep
  // slot positions, as in {0, "g3"} for the captures of a white pawn on h2.
  for (const char *n : names) v.push_back(n ? SquareNamed(n) : 0);
  return v;
}

// Widens the first n entries to int, whatever the table's element type. The caller must keep n
// within the row.
template <typename T>
static std::vector<int> Slots(const T *table, int n) {
  return std::vector<int>(table, table + n);
}

// The squares of the square sets' line from s in direction `step`, nearest first.
static std::vector<int> Line(Square s, int step) {
  // The set has no order of its own, so the walk supplies it. From d4 (84) with step 15 it visits
  // 99, 114 and 129, which are c5, b6 and a7, and ends at 144, which is not in the set.
  uint64_t bits = lineBits[s][LineSlot(step)];
  std::vector<int> squares;
  for (int t = s + step; t > 0 && t < SQUARE_TABLE && (bits & squareBit[t]); t += step) {
    squares.push_back(t);
    // Take each visited square out, so that whatever remains at the end lies off the walk or
    // behind a gap. The -1 added for it is no square number and makes the comparison fail.
    bits &= ~squareBit[t];
  }
  if (bits) squares.push_back(-1);  // a member the walk from s did not reach
  return squares;
}

// The lists one after the other.
static std::vector<int> Joined(std::initializer_list<std::vector<int>> lists) {
  // An empty result means that every list was empty, which lets one row check several directions
  // off the edge at once.
  std::vector<int> all;
  for (const std::vector<int> &list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// Both sides are held as int vectors, so squares, cell codes, flag kinds and letters share one
// table and one comparison.
struct TableCase {
  const char *what;
  std::vector<int> actual;
  std::vector<int> expected;
};

TEST(Board, GeometryAndPackingTables) {
  InitBoardForTests();
  const int W = WHITE, B = BLACK;
  Square a1 = SquareNamed("a1"), h8 = SquareNamed("h8"), d4 = SquareNamed("d4");
  // The actual values are read while this array is built, so the tables must be initialised before
  // it. A square is 16 * (rank + 1) + file with files from 1, so e8 is 16 * 9 + 5 = 149. The
  // packed number runs up the files instead, 8 * (file - 1) + (rank - 1), so e4 is 32 + 3 = 35.
  const TableCase cases[] = {
      {"square numbers", Squares({"a1", "h1", "e1", "a2", "e8", "a8", "h8"}),
       {33, 40, 37, 49, 149, 145, 152}},
      {"knight targets of a1", Slots(knightTargets[a1], 8), Squares({"b3", "c2", 0, 0, 0, 0, 0, 0})},
      {"knight targets of h8", Slots(knightTargets[h8], 8), Squares({"g6", "f7", 0, 0, 0, 0, 0, 0})},
      {"knight targets of d4", Slots(knightTargets[d4], 8),
       Squares({"e6", "c6", "e2", "c2", "f5", "f3", "b5", "b3"})},
      {"line of a1 towards h8", Line(a1, 17), Squares({"b2", "c3", "d4", "e5", "f6", "g7", "h8"})},
      {"other diagonal lines of a1 are empty", Joined({Line(a1, 15), Line(a1, -15), Line(a1, -17)}), {}},
      {"line of d4 towards a7", Line(d4, 15), Squares({"c5", "b6", "a7"})},
      {"line of d4 towards g1", Line(d4, -15), Squares({"e3", "f2", "g1"})},
      {"line of d4 towards a1", Line(d4, -17), Squares({"c3", "b2", "a1"})},
      {"line of d4 up", Line(d4, 16), Squares({"d5", "d6", "d7", "d8"})},
      {"line of d4 down", Line(d4, -16), Squares({"d3", "d2", "d1"})},
      {"line of d4 right", Line(d4, 1), Squares({"e4", "f4", "g4", "h4"})},
      {"line of d4 left", Line(d4, -1), Squares({"c4", "b4", "a4"})},
      {"lines off the corner h1", Joined({Line(SquareNamed("h1"), -16), Line(SquareNamed("h1"), 1)}), {}},
      {"White pushes of e2", Slots(pawnPushes[W][SquareNamed("e2")], 2), Squares({"e3", "e4"})},
      {"White pushes of e3", Slots(pawnPushes[W][SquareNamed("e3")], 2), Squares({"e4", 0})},
      {"Black pushes of e7", Slots(pawnPushes[B][SquareNamed("e7")], 2), Squares({"e6", "e5"})},
      {"Black pushes of e2", Slots(pawnPushes[B][SquareNamed("e2")], 2), Squares({"e1", 0})},
      {"single pushes off the last rank hit OFF_BOARD cells",
       {board[pawnPushes[W][SquareNamed("e8")][0]], board[pawnPushes[B][SquareNamed("e1")][0]]},
       {OFF_BOARD, OFF_BOARD}},
      {"White captures of a2", Slots(pawnCaptures[W][SquareNamed("a2")], 2), Squares({"b3", 0})},
      {"White captures of h2", Slots(pawnCaptures[W][SquareNamed("h2")], 2), Squares({0, "g3"})},
      {"White captures of e1", Slots(pawnCaptures[W][SquareNamed("e1")], 2), Squares({"f2", "d2"})},
      {"White captures of e8", Slots(pawnCaptures[W][SquareNamed("e8")], 2), {0, 0}},
      {"Black captures of a7", Slots(pawnCaptures[B][SquareNamed("a7")], 2), Squares({"b6", 0})},
      {"Black captures of h7", Slots(pawnCaptures[B][SquareNamed("h7")], 2), Squares({0, "g6"})},
      {"Black captures of e1", Slots(pawnCaptures[B][SquareNamed("e1")], 2), {0, 0}},
      {"square to number",
       {squareToNumber[SquareNamed("a1")], squareToNumber[SquareNamed("a2")],
        squareToNumber[SquareNamed("a8")], squareToNumber[SquareNamed("b1")],
        squareToNumber[SquareNamed("e4")], squareToNumber[SquareNamed("h8")]},
       {0, 1, 7, 8, 35, 63}},
      {"number to square", {numberToSquare[0], numberToSquare[7], numberToSquare[35], numberToSquare[63]},
       Squares({"a1", "a8", "e4", "h8"})},
      {"promotion numbers by piece code",
       {pieceToPromotionNumber[4], pieceToPromotionNumber[5], pieceToPromotionNumber[8],
        pieceToPromotionNumber[9], pieceToPromotionNumber[16], pieceToPromotionNumber[17],
        pieceToPromotionNumber[32], pieceToPromotionNumber[33], pieceToPromotionNumber[3],
        pieceToPromotionNumber[65], pieceToPromotionNumber[0]},
       {0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 0}},
      {"move kind by flag byte",
       {flagsToKind[0], flagsToKind[1], flagsToKind[2], flagsToKind[4], flagsToKind[24], flagsToKind[16],
        flagsToKind[32], flagsToKind[48], flagsToKind[8], flagsToKind[3], flagsToKind[63]},
       {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0}},
      {"piece letters", {pieceLetters[2], pieceLetters[3], pieceLetters[33], pieceLetters[64],
                         pieceLetters[65], pieceLetters[0], pieceLetters[1], pieceLetters[6],
                         pieceLetters[128], pieceLetters[255]},
       {' ', ' ', ' ', ' ', ' ', '#', '#', '#', '#', '#'}},
  };
  for (const TableCase &c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;

  // The rows above sample a few numbers; this proves that no two of the 64 share a square and that
  // the way back agrees.
  for (int n = 0; n < 64; n++) EXPECT_EQ(squareToNumber[numberToSquare[n]], n) << "number " << n;
  // Only this direction can be tested as a round trip, because flag bytes that stand for no move
  // kind, such as 3 and 8, also map to 0.
  for (int k = 0; k < 8; k++) EXPECT_EQ(flagsToKind[kindToFlags[k]], k) << "kind " << k;
  // No table entry of a board square points off the board, and every line of the square sets
  // holds exactly the cells a step walk from the square crosses before it meets OFF_BOARD.
  for (int s = 0; s < SQUARE_TABLE; s++) {
    // The board is empty here, so 0 marks a board square and the border cells are skipped. With
    // pieces on it, their squares would be skipped too.
    if (board[s] != 0) continue;
    // Targets are packed at the front of the row, so the first 0 ends the list.
    for (int i = 0; i < 8 && knightTargets[s][i]; i++)
      EXPECT_EQ(board[knightTargets[s][i]], 0) << "knight target " << i << " of " << s;
    for (int slot = 0; slot < LINE_SLOTS; slot++) {
      uint64_t walked = 0;
      // The walk starts one step away because a square is not part of its own lines. From d4 with
      // step 16 it collects 100, 116, 132 and 148, then stops at 164 in the border.
      for (int t = s + lineSlotSteps[slot]; board[t] != OFF_BOARD; t += lineSlotSteps[slot]) walked |= squareBit[t];
      EXPECT_EQ(lineBits[s][slot], walked) << "line slot " << slot << " of " << s;
    }
  }
}

TEST(Board, ResetEmptiesThePositionAndStartPositionFillsTheLists) {
  InitBoardForTests();
  ResetBoard();
  for (int cell = 0; cell < BOARD_CELLS; cell++) {
    // The high four bits of a cell number are the row and the low four the column; a1 is 33, so
    // row 2, column 1. The two border rows below keep a knight's longest step down inside the
    // array: 33 - 33 = 0.
    int row = cell >> 4, column = cell & 15;
    bool onBoard = row >= 2 && row <= 9 && column >= 1 && column <= 8;
    ASSERT_EQ(board[cell], onBoard ? 0 : OFF_BOARD) << "cell " << cell;
  }
  EXPECT_EQ(sideToMove, WHITE);
  EXPECT_EQ(gamePly, 0);
  EXPECT_EQ(movesRecorded, 0);
  EXPECT_EQ(castlingRights[0], 0);
  EXPECT_EQ(enPassantSquare[0], NO_EN_PASSANT);
  EXPECT_TRUE(IsSameKey(hashKeyHistory[0], HashKey{0, 0}));
  EXPECT_EQ(nrPieces[WHITE] + nrPieces[BLACK], 0);
  EXPECT_EQ(kingSquare[WHITE] + kingSquare[BLACK], 0);
  EXPECT_EQ(materialSum[WHITE] + materialSum[BLACK], 0);

  SetupStartPosition();
  // The order is part of the check: entry i of each list must hold exactly this piece, so placing
  // the same pieces in another sequence fails even though the board looks right.
  static const char *const whiteOrder[16] = {"b1", "g1", "c1", "f1", "a1", "h1", "d1", "e1",
                                             "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2"};
  static const Piece types[16] = {KNIGHT, KNIGHT, BISHOP, BISHOP, ROOK, ROOK, QUEEN, KING,
                                  PAWN,   PAWN,   PAWN,   PAWN,   PAWN, PAWN, PAWN,  PAWN};
  // Colours are the numbers 0 for Black and 1 for White, so this visits both, and the colour can
  // be or-ed into a piece type as its lowest bit.
  for (int colour = BLACK; colour <= WHITE; colour++) {
    ASSERT_EQ(nrPieces[colour], 16);
    for (int i = 0; i < 16; i++) {
      Square s = SquareNamed(whiteOrder[i]);
      // Mirror the rank and keep the file: b1 becomes b8, a2 becomes a7, and the king stays on the
      // e-file.
      if (colour == BLACK) s = MakeSquare(FileOf(s), 9 - RankOf(s));
      EXPECT_EQ(pieceList[colour][i].square, s) << "colour " << colour << " entry " << i;
      EXPECT_EQ(pieceList[colour][i].piece, types[i] | colour) << "colour " << colour << " entry " << i;
      // The list and the board point at each other, so both directions are checked for every
      // piece.
      EXPECT_EQ(pieceListIndex[s], i);
      EXPECT_EQ(board[s], types[i] | colour);
    }
    // A type without a colour bit is the black piece's code, so White's sum is also compared with
    // Black's values. That holds only while both colours have the same defaults. The king's value
    // counts as well.
    EXPECT_EQ(materialSum[colour], 8 * pieceValue[PAWN] + 2 * pieceValue[KNIGHT] + 2 * pieceValue[BISHOP] +
                                       2 * pieceValue[ROOK] + pieceValue[QUEEN] + pieceValue[KING]);
  }
  EXPECT_EQ(kingSquare[WHITE], SquareNamed("e1"));
  EXPECT_EQ(kingSquare[BLACK], SquareNamed("e8"));
  // All four castling rights, one bit each.
  EXPECT_EQ(castlingRights[0], 15);
  EXPECT_EQ(enPassantSquare[0], NO_EN_PASSANT);
  EXPECT_EQ(sideToMove, WHITE);
  EXPECT_TRUE(BoardIsConsistent());
}

TEST(Board, PlacementRefusesASeventeenthPieceOfOneColour) {
  InitBoardForTests();
  for (int colour = BLACK; colour <= WHITE; colour++) {
    ResetBoard();
    // The other colour's king first, so that its list entry 0 would show a write past the list.
    ASSERT_TRUE(PlacePiece(KING | (colour ^ 1), SquareNamed("h8")));
    ASSERT_TRUE(PlacePiece(KING | colour, SquareNamed("a1")));
    for (int file = 1; file <= 8; file++) ASSERT_TRUE(PlacePiece(PAWN | colour, MakeSquare(file, 3)));
    // One king, eight pawns and seven knights make 16, a full list. They stand on a1, rank 3 and
    // rank 5, which leaves e7 free, so only the count can be the reason for a refusal.
    for (int file = 1; file <= 7; file++) ASSERT_TRUE(PlacePiece(KNIGHT | colour, MakeSquare(file, 5)));
    ASSERT_EQ(nrPieces[colour], 16);
    // Copy the lists of both colours, since a write past the end of one may land in the other.
    PieceEntry before[2][MAX_PIECES];
    memcpy(before, pieceList, sizeof before);
    HashKey key = hashKeyHistory[0];
    int32_t material = materialSum[colour];
    Square extra = SquareNamed("e7");

    // Only the call itself runs under capture. The expectations come after it has ended, so their
    // own failure messages are not swallowed.
    testing::internal::CaptureStdout();
    bool placed = PlacePiece(ROOK | colour, extra);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(placed) << "colour " << colour;
    EXPECT_FALSE(out.empty()) << "colour " << colour << ": no message";
    EXPECT_EQ(nrPieces[colour], 16);
    EXPECT_EQ(board[extra], 0);
    // 0 is also a valid list index, so this shows only that the entry was left alone; the empty
    // cell is what says that no piece stands here.
    EXPECT_EQ(pieceListIndex[extra], 0);
    EXPECT_EQ(materialSum[colour], material);
    EXPECT_TRUE(IsSameKey(hashKeyHistory[0], key));
    EXPECT_EQ(memcmp(before, pieceList, sizeof before), 0) << "colour " << colour;
    EXPECT_TRUE(BoardIsConsistent());
  }
}

// One fault per case, each of a kind only one part of the check looks at. The structural check
// must catch every fault but the material ones; the full check catches those too.
TEST(Board, ConsistencyChecksCatchEachFaultAndOnlyTheFullOneMaterial) {
  // Each fault is a lambda without captures, stored as a plain function pointer, that edits the
  // shared position in place. The two flags say which half of the full check should still hold
  // afterwards.
  struct FaultCase {
    const char *what;
    const char *fen;  // null: a black king and one pawn each, no white king (edit mode allows it)
    void (*apply)();
    bool structureHolds;
    // False when materialSum no longer matches a recount with the current piece values. Adding 10
    // to the black knight's value, for example, leaves Black's stored sum 2 * 10 = 20 short.
    bool materialHolds;
  };
  static const char *const kinglessWhite = nullptr;
  static const FaultCase cases[] = {
      {"no fault", "startpos", [] {}, true, true},
      {"no fault, a colour without a king", kinglessWhite, [] {}, true, true},
      {"a piece leaves its cell, its set and the key but not its list", "startpos",
       [] {
         // The key and the set are updated through board[g1], so the cell has to be cleared last;
         // cleared first, both lookups would use code 0 and the knight would stay in them. After
         // these steps only the piece list still knows the knight.
         Square g1 = SquareNamed("g1");
         XorKey(hashKeyHistory[gamePly], pieceKeys[board[g1]][g1]);
         TogglePieceBits(board[g1], squareBit[g1]);
         board[g1] = 0;
       },
       false, true},
      {"a cell and its list entry hold a code that is no piece, sets and key to match", "startpos",
       [] {
         // Take the knight out of the key and its set while the cell still holds its code, then
         // enter the odd code in sets, cell and list. They all agree with each other, so only a
         // test of the code itself can find the fault.
         Square g1 = SquareNamed("g1");
         Piece odd = KNIGHT | PAWN | WHITE;  // two type bits: no piece, and no keys
         XorKey(hashKeyHistory[gamePly], pieceKeys[board[g1]][g1]);
         TogglePieceBits(board[g1], squareBit[g1]);
         TogglePieceBits(odd, squareBit[g1]);
         board[g1] = odd;
         pieceList[WHITE][pieceListIndex[g1]].piece = odd;
       },
       false, true},
      {"a cell and its list entry hold a code above the board-edge mark", "startpos",
       [] {
         // The key and the sets keep the knight, because looking them up with this code would read
         // past their tables.
         Square g1 = SquareNamed("g1");
         Piece high = OFF_BOARD | KNIGHT | WHITE;  // beyond every per-code table
         board[g1] = high;
         pieceList[WHITE][pieceListIndex[g1]].piece = high;
       },
       false, true},
      {"a list entry names another square", "startpos",
       [] { pieceList[WHITE][0].square = SquareNamed("e4"); }, false, true},
      {"the king square is not the king's", "startpos", [] { kingSquare[BLACK] = SquareNamed("d8"); },
       false, true},
      {"a king square for a colour without a king", kinglessWhite,
       [] { kingSquare[WHITE] = SquareNamed("e1"); }, false, true},
      {"a stray square in a piece set", "startpos",
       [] { pieceBits[PAWN | WHITE] |= squareBit[SquareNamed("e4")]; }, false, true},
      {"a colour set misses a piece", "startpos", [] { colourBits[BLACK] ^= squareBit[SquareNamed("e8")]; },
       false, true},
      {"the key misses the side to move", "startpos", [] { XorKey(hashKeyHistory[gamePly], movedHash); },
       false, true},
      {"a castling right lost without its key", "startpos",
       [] { castlingRights[gamePly] &= (uint8_t)~CASTLE_WHITE_SHORT; }, false, true},
      {"an en-passant square without its key", "startpos",
       [] { enPassantSquare[gamePly] = SquareNamed("e3"); }, false, true},
      {"a material sum off by a pawn", "startpos", [] { materialSum[WHITE] += pieceValue[PAWN | WHITE]; },
       true, false},
      {"a piece value changed after the pieces were placed", "startpos",
       [] { pieceValue[KNIGHT | BLACK] += 10; }, true, false},
  };
  for (const FaultCase &c : cases) {
    InitBoardForTests();  // piece values back to their defaults
    if (c.fen) {
      SetUpPosition(c.fen);
    } else {
      // ResetBoard leaves both king squares at 0, and with no white king placed White's stays
      // there, the value that goes with a missing king.
      ResetBoard();
      ASSERT_TRUE(PlacePiece(KING | BLACK, SquareNamed("e8")));
      ASSERT_TRUE(PlacePiece(PAWN | BLACK, SquareNamed("e7")));
      ASSERT_TRUE(PlacePiece(PAWN | WHITE, SquareNamed("e2")));
    }
    // Without this, a false result after the fault could come from the setup and would prove
    // nothing.
    ASSERT_TRUE(BoardIsConsistent()) << c.what << ": the position is not sound before the fault";
    c.apply();
    EXPECT_EQ(BoardStructureIsConsistent(), c.structureHolds) << c.what;
    // The full check needs both halves, so a fault in either one must turn it false.
    EXPECT_EQ(BoardIsConsistent(), c.structureHolds && c.materialHolds) << c.what;
  }
  // The last case changes a piece value, which is not part of the position and would carry over
  // into later tests.
  InitBoardForTests();
}
