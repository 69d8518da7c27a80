// Piece values by phase and settings, the refresh before a search, the per-search
// piece-square tables and the sums they give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/move_text.h"
#include "board/position_values.h"
#include "classic/eval.h"
#include "classic/eval_fixture.h"
#include "settings/settings.h"
#include "support.h"

// Checks that the piece values, the piece-square tables and the sums built from them follow the
// phase flag, the settings and the board. Most tests walk a table of cases: a row sets the
// process-wide inputs, has the values or tables rebuilt, then compares the globals with fixed
// numbers or a fresh count. The order is phase flag and settings first, then the piece values,
// then the position, then Prepare. The fixture resets state only between tests, so a row must
// itself set or reset whatever an earlier row may have changed.
struct SpotValue {
  Piece piece;
  const char *square;
  int value;
};

struct SumCase {
  const char *what;
  int endgame;
  // Blanks the source tables, so that only what the preparation adds by itself is left. The
  // expected 336 and 96 then fit eight pawns at 42 and at 12.
  bool zeroSources;
  int white, black;
  SpotValue spots[3];
};

// The start position is mirrored, so both colours must reach the same sum. A table read from the
// wrong side for one colour would part them.
TEST_F(Eval, StartPositionPieceSquareSums) {
  static const SumCase cases[] = {
      {"middle game", 0, false, 126, 126,
       {{PAWN | WHITE, "e2", 42}, {PAWN | WHITE, "e4", 126}, {PAWN, "e7", 42}}},
      {"endgame", 1, false, 59, 59, {{PAWN | WHITE, "e2", 12}, {PAWN, "e2", 92}, {PAWN, "e7", 12}}},
      {"middle game, empty source tables: the pawn rank terms", 0, true, 336, 336,
       {{PAWN | WHITE, "e2", 42}, {PAWN, "e7", 42}, {KING | WHITE, "e1", 0}}},
      {"endgame, empty source tables", 1, true, 96, 96,
       {{PAWN | WHITE, "e2", 12}, {PAWN, "e7", 12}, {QUEEN, "d8", 0}}},
  };
  // Five piece types have a middle-game and an endgame table and the knight has one, which makes
  // eleven.
  int16_t *sources[11] = {pawnTableMiddle, pawnTableEnd,    knightTable,  bishopTableMiddle,
                          bishopTableEnd,  rookTableMiddle, rookTableEnd, queenTableMiddle,
                          queenTableEnd,   kingTableMiddle, kingTableEnd};
  for (const SumCase &c : cases) {
    // An earlier row may have blanked the tables. Refilling them here keeps a row's result
    // independent of its place in the list.
    InitSourceTables();
    if (c.zeroSources)
      for (int16_t *t : sources) memset(t, 0, SQUARE_TABLE * sizeof(int16_t));
    endgameFlag = c.endgame;
    SetPieceValues();
    SetUpPosition("startpos");
    Prepare();
    EXPECT_EQ(pieceSquareSum[WHITE], c.white) << c.what;
    // Compared as an unsigned 16-bit number: a negative sum in a new row would wrap, -1 becoming
    // 65535.
    EXPECT_EQ(pieceSquareSum[BLACK], (uint16_t)c.black) << c.what;
    for (const SpotValue &s : c.spots)
      EXPECT_EQ(GetEvalTable(s.piece, s.piece & 1)[SquareNamed(s.square)], s.value)
          << c.what << ": piece " << (int)s.piece << " on " << s.square;
    // The border cells around the 64 squares must hold 0 in all twelve tables; anything else means
    // the filling ran off the board.
    for (int q = 0; q < SQUARE_TABLE; q++) {
      if (board[q] != OFF_BOARD) continue;
      for (int colour = 0; colour < 2; colour++)
        for (int t = 0; t < 6; t++) EXPECT_EQ(evalTable[colour][t][q], 0) << c.what << " cell " << q;
    }
  }
}

struct ValueCase {
  const char *what;
  int endgame;
  int bishopPair;
  int32_t pawnValue;
  // Half the middle-game pawn value in both phases: the endgame row expects 70 although its pawn
  // counts 160. Odd values round down, 141 giving 70.
  int32_t halfPawnValue;
  int16_t values[6];  // pawn, knight, bishop, rook, queen, king
};

// The bishop pair bonus is part of the bishop's own value, 70 in either phase: 470 against 400,
// and 530 against 460.
TEST_F(Eval, PieceValuesFollowPhaseAndSettings) {
  static const ValueCase cases[] = {
      {"middle game", 0, 1, 140, 70, {140, 400, 470, 600, 1200, 3200}},
      {"endgame", 1, 1, 140, 70, {160, 440, 530, 640, 1200, 3200}},
      {"middle game without the bishop pair", 0, 0, 140, 70, {140, 400, 400, 600, 1200, 3200}},
      {"endgame without the bishop pair", 1, 0, 140, 70, {160, 440, 460, 640, 1200, 3200}},
      {"odd pawn value", 0, 1, 141, 70, {141, 400, 470, 600, 1200, 3200}},
  };
  static const Piece types[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
  for (const ValueCase &c : cases) {
    endgameFlag = c.endgame;
    bishopPairBonus = c.bishopPair;
    middlePieceValue[0] = c.pawnValue;
    SetPieceValues();
    EXPECT_EQ(halfPawn, c.halfPawnValue) << c.what;
    int nonZero = 0;
    // Twelve is six types in two colours. Code 0, the bare colour bit and codes with several type
    // bits must stay at 0.
    for (int code = 0; code < 128; code++) nonZero += pieceValue[code] != 0;
    EXPECT_EQ(nonZero, 12) << c.what;
    for (int t = 0; t < 6; t++) {
      EXPECT_EQ(pieceValue[types[t]], c.values[t]) << c.what << " type " << (int)types[t];
      EXPECT_EQ(pieceValue[types[t] | 1], c.values[t]) << c.what << " type " << (int)types[t];
    }
  }
}

TEST_F(Eval, RefreshDoublesThePawnValuesOnceWhenOnePawnIsLeft) {
  SetUpPosition("4k3/8/8/8/8/8/4PP2/4K3 w - - 0 1");
  RefreshEvalState(WHITE);
  EXPECT_EQ(pawnValuesDoubled, 0) << "two pawns left";
  EXPECT_EQ(middlePieceValue[0], 140);
  EXPECT_EQ(captureBonus, 80);

  SetUpPosition("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  RefreshEvalState(WHITE);
  EXPECT_EQ(pawnValuesDoubled, 1);
  EXPECT_EQ(middlePieceValue[0], 280);
  EXPECT_EQ(endgamePieceValue[0], 320);
  // The new pawn value must also reach the table in force, for both colours. The phase is still
  // the middle game, hence 280 and not 320.
  EXPECT_EQ(pieceValue[PAWN], 280);
  EXPECT_EQ(pieceValue[PAWN | WHITE], 280);
  // The same lone pawn is still there at the next refresh. Doubling again would give 560 and 640.
  RefreshEvalState(WHITE);
  EXPECT_EQ(middlePieceValue[0], 280) << "doubled a second time";
  EXPECT_EQ(endgamePieceValue[0], 320) << "doubled a second time";
  EXPECT_EQ(middleValue[0], 140) << "the settings keep their own value";
  EXPECT_EQ(endgameValue[0], 160) << "the settings keep their own value";
}

struct BishopCase {
  const char *what;
  const char *fen;
  int engine;
  int bonusAfter;
};

// Only the engine's own bishops count: the first two rows share a position and differ in the
// engine's colour alone. The value is common to both sides, so ending the bonus lowers the
// opponent's bishops too.
TEST_F(Eval, RefreshEndsTheBishopPairBonusByTheEnginesBishops) {
  static const BishopCase cases[] = {
      {"engine White with one bishop", "2b1kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", WHITE, 0},
      {"engine Black with two bishops", "2b1kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", BLACK, 1},
      {"engine Black with one bishop, White with two", "2b1k3/8/8/8/8/8/8/2B1KB2 b - - 0 1", BLACK, 0},
      {"engine White with two bishops", "startpos", WHITE, 1},
  };
  for (const BishopCase &c : cases) {
    // A refresh can end the bonus but does not bring it back, so without this line the first row's
    // 0 would fail the second row.
    bishopPairBonus = 1;
    SetUpPosition(c.fen);
    RefreshEvalState((uint8_t)c.engine);
    EXPECT_EQ(bishopPairBonus, c.bonusAfter) << c.what;
    int16_t bishop = c.bonusAfter ? 470 : 400;
    EXPECT_EQ(pieceValue[BISHOP], bishop) << c.what;
    EXPECT_EQ(pieceValue[BISHOP | WHITE], bishop) << c.what;
  }
  // Once gone, the bonus stays gone, whatever the bishops.
  SetUpPosition("2b1kb2/8/8/8/8/8/8/2B1K3 w - - 0 1");
  // The last row left the bonus on; this call ends it, and the next one sees two bishops again.
  RefreshEvalState(WHITE);
  SetUpPosition("startpos");
  RefreshEvalState(WHITE);
  EXPECT_EQ(bishopPairBonus, 0);
  EXPECT_EQ(pieceValue[BISHOP | WHITE], 400);
}

struct LookupCase {
  int piece, colour;
  int table;  // type index 0..5, -1 for no table
  const char *message;
};

TEST_F(Eval, TableLookupByLowestTypeBit) {
  static const LookupCase cases[] = {
      {PAWN | WHITE, WHITE, 0, ""},
      {KNIGHT, BLACK, 1, ""},
      {BISHOP | WHITE, WHITE, 2, ""},
      {ROOK, BLACK, 3, ""},
      {QUEEN | WHITE, WHITE, 4, ""},
      {KING, BLACK, 5, ""},
      {KING | WHITE, BLACK, 5, ""},  // the colour argument picks the table
      {PAWN | ROOK, WHITE, 0, ""},   // several type bits: the lowest counts
      {1, WHITE, -1, "ERROR: wrong piece 1 in GetEvalTable\n"},
      {0, BLACK, -1, "ERROR: wrong piece 0 in GetEvalTable\n"},
      {128, WHITE, -1, "ERROR: wrong piece 128 in GetEvalTable\n"},
  };
  for (const LookupCase &c : cases) {
    testing::internal::CaptureStdout();
    int16_t *table = GetEvalTable(c.piece, c.colour);
    std::string out = testing::internal::GetCapturedStdout();
    // Compares addresses, not contents, so the tables need no preparation here.
    EXPECT_EQ(table, c.table < 0 ? nullptr : evalTable[c.colour][c.table]) << "piece " << c.piece;
    EXPECT_EQ(out, c.message) << "piece " << c.piece;
  }
}

// Two placements of the same piece that the tables must rank one way: `better` scores above
// `worse` for the side to move, which owns the piece.
struct DirectionCase {
  const char *what;
  int endgame;
  // Both positions have the same material and side to move, so only the placement can separate the
  // scores.
  const char *better, *worse;
};

// The tables read the right way up for both colours: a symmetric table read upside down ranks
// every pair here the wrong way round.
TEST_F(Eval, TablesRankSquaresFromEachOwnersSide) {
  static const DirectionCase cases[] = {
      {"White king castled on g1 against g8", 0, "8/8/8/8/k7/8/8/6K1 w - - 0 1", "6K1/8/8/8/k7/8/8/8 w - - 0 1"},
      {"White king castled on c1 against c8", 0, "8/8/8/8/k7/8/8/2K5 w - - 0 1", "2K5/8/8/8/k7/8/8/8 w - - 0 1"},
      {"Black king castled on g8 against g1", 0, "6k1/8/8/8/K7/8/8/8 b - - 0 1", "8/8/8/8/K7/8/8/6k1 b - - 0 1"},
      {"Black king castled on c8 against c1", 0, "2k5/8/8/8/K7/8/8/8 b - - 0 1", "8/8/8/8/K7/8/8/2k5 b - - 0 1"},
      {"White passed pawn e4 against e2", 1, "k7/8/8/8/4P3/8/8/K7 w - - 0 1", "k7/8/8/8/8/8/4P3/K7 w - - 0 1"},
      {"White passed pawn e6 against e4", 1, "k7/8/4P3/8/8/8/8/K7 w - - 0 1", "k7/8/8/8/4P3/8/8/K7 w - - 0 1"},
      {"White passed pawn e7 against e6", 1, "k7/4P3/8/8/8/8/8/K7 w - - 0 1", "k7/8/4P3/8/8/8/8/K7 w - - 0 1"},
      {"Black passed pawn e5 against e7", 1, "k7/8/8/4p3/8/8/8/K7 b - - 0 1", "k7/4p3/8/8/8/8/8/K7 b - - 0 1"},
      {"Black passed pawn e3 against e5", 1, "k7/8/8/8/8/4p3/8/K7 b - - 0 1", "k7/8/8/4p3/8/8/8/K7 b - - 0 1"},
      {"Black passed pawn e2 against e3", 1, "k7/8/8/8/8/8/4p3/K7 b - - 0 1", "k7/8/8/8/8/4p3/8/K7 b - - 0 1"},
      {"White rook on the seventh rank against the second", 1, "k7/3R4/8/8/8/8/8/K7 w - - 0 1", "k7/8/8/8/8/8/3R4/K7 w - - 0 1"},
      {"Black rook on the seventh rank against the second", 1, "k7/8/8/8/8/8/3r4/K7 b - - 0 1", "k7/3r4/8/8/8/8/8/K7 b - - 0 1"},
  };
  for (const DirectionCase &c : cases) {
    endgameFlag = c.endgame;
    SetPieceValues();
    SetUpPosition(c.better);
    Prepare();
    int better = StaticEvaluation();
    SetUpPosition(c.worse);
    // The tables and sums must be made anew for the second board before it is scored.
    Prepare();
    int worse = StaticEvaluation();
    EXPECT_GT(better, worse) << c.what;
  }
}

// A value change of each kind (the endgame switch, the end of the bishop-pair bonus, the doubled
// pawns), then the preparation every search starts with.
struct ValueChangeCase {
  const char *what;
  const char *fen;
  // A lambda without captures converts to this plain pointer, so a change can work only through
  // the global state.
  void (*change)();
};

// Counts the board square by square with the values in force, kings included, independently of the
// running sums. With king, rook and one pawn White has 3200 + 600 + 140 = 3940, and 4080 once the
// pawn is doubled.
static int32_t FreshMaterial(int colour) {
  int32_t sum = 0;
  for (int rank = 1; rank <= 8; rank++)
    for (int file = 1; file <= 8; file++) {
      uint8_t cell = board[MakeSquare(file, rank)];
      if (cell && (cell & 1) == colour) sum += pieceValue[cell];
    }
  return sum;
}

// The running material sums follow the values in force: recomputed at every search start, and
// kept by make and unmake from there.
TEST_F(Eval, MaterialSumsFollowEveryValueChange) {
  static const ValueChangeCase cases[] = {
      {"endgame switch", "r3k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1", [] { endgameFlag = 1; SetPieceValues(); }},
      {"bishop pair ended", "2b1kb2/pp6/8/8/8/8/PP6/2B1K3 w - - 0 1", [] { RefreshEvalState(WHITE); }},
      {"pawns doubled", "4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", [] { RefreshEvalState(WHITE); }},
  };
  for (const ValueChangeCase &c : cases) {
    // The endgame flag, the ended bonus and the doubled pawns would otherwise carry over into the
    // next row.
    ResetEvalState();
    SetUpPosition(c.fen);
    Prepare();
    int32_t before = materialSum[WHITE];
    c.change();
    // The change alters the values but the sums still hold the old ones; this second preparation
    // brings them up to date.
    Prepare();
    // Guards the row itself: if the change left White's material as it was, stale sums would pass
    // the next check unnoticed.
    EXPECT_NE(FreshMaterial(WHITE), before) << c.what << ": the change moves White's material";
    for (int colour = 0; colour < 2; colour++)
      EXPECT_EQ(materialSum[colour], FreshMaterial(colour)) << c.what << ", colour " << colour;
    // A quiet king move that is legal in every row. It captures nothing, so both totals must come
    // through unchanged.
    PlayLine("e1d1");
    EXPECT_TRUE(BoardIsConsistent()) << c.what << ": after a move";
    for (int colour = 0; colour < 2; colour++)
      EXPECT_EQ(materialSum[colour], FreshMaterial(colour)) << c.what << " after a move, colour " << colour;
  }
}
