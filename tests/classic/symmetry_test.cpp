// The evaluation sees both colours alike: a position and its colour-flipped mirror score the
// same for the side to move, statically and in a search, in the middle game and the endgame.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "board/board.h"
#include "board/position_values.h"
#include "classic/eval.h"
#include "classic/eval_fixture.h"
#include "settings/settings.h"
#include "support.h"

namespace {

struct SymmetryCase {
  const char *what;
  const char *fen;
};

// Positions whose mirrors differ from them, each searched to depth 2 in both phases.
const SymmetryCase symmetryCases[] = {
    {"after 1.e4: castling rights, en passant", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    {"en passant to take on f6", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
    {"open game, all castling rights", "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"Black's rights only, promotions near",
     "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"},
    {"White's short and Black's long right", "r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R b Kq - 4 8"},
    {"castled middle game", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    {"rook endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"pawn endgame, en passant to take on e3", "8/8/3k4/8/3pP3/8/8/4K3 b - e3 0 1"},
    {"promotions on both sides", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"},
    {"minor pieces", "4k3/2b5/8/3n4/8/2B3N1/4P3/4K3 w - - 0 1"},
};

// The evaluation tests' fixture, with the phase as a test sets it.
class EvalSymmetry : public Eval {
 protected:
  // Enters a phase with the piece values that go with it.
  static void EnterPhase(int endgame) {
    endgameFlag = endgame;
    SetPieceValues();
  }
};

}  // namespace

TEST_F(EvalSymmetry, MirroredFenSwapsColoursRightsAndEnPassantRank) {
  EXPECT_EQ(MirrorFen(symmetryCases[0].fen), "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1");
  EXPECT_EQ(MirrorFen("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"), "r3k2r/8/8/8/8/8/8/R3K2R b Qk - 0 1");
  EXPECT_EQ(MirrorFen("8/8/3k4/8/3pP3/8/8/4K3 b - e3 0 1"), "4k3/8/8/3Pp3/8/3K4/8/8 w - e6 0 1");
  for (const SymmetryCase &c : symmetryCases) {
    std::string mirrored = MirrorFen(c.fen);
    EXPECT_NE(mirrored, c.fen) << c.what;
    EXPECT_EQ(MirrorFen(mirrored), c.fen) << c.what << ": mirroring twice gives the position back";
  }
}

TEST_F(EvalSymmetry, BlackTablesAreWhitesMirroredTopToBottom) {
  for (int endgame = 0; endgame <= 1; endgame++) {
    EnterPhase(endgame);
    SetUpPositionWithTables("startpos");
    for (int t = 0; t < 6; t++)
      for (int rank = 1; rank <= 8; rank++)
        for (int file = 1; file <= 8; file++)
          EXPECT_EQ(evalTable[BLACK][t][MakeSquare(file, rank)], evalTable[WHITE][t][MakeSquare(file, 9 - rank)])
              << "phase " << endgame << ", type " << t << ", " << SquareName(MakeSquare(file, rank));
  }
}

TEST_F(EvalSymmetry, MirroredPositionHasTheSameStaticEvaluation) {
  for (int endgame = 0; endgame <= 1; endgame++) {
    EnterPhase(endgame);
    for (const SymmetryCase &c : symmetryCases) {
      std::string mirrored = MirrorFen(c.fen);
      SetUpPositionWithTables(c.fen);
      int16_t original = StaticEvaluation();
      SetUpPositionWithTables(mirrored.c_str());
      EXPECT_EQ(StaticEvaluation(), original) << c.what << ", phase " << endgame << "\n" << c.fen << "\n" << mirrored;
    }
  }
}

TEST_F(EvalSymmetry, MirroredPositionHasTheSameSearchScore) {
  const int depth = 2;
  for (int endgame = 0; endgame <= 1; endgame++) {
    endgameFlag = endgame;  // the game initialisation of each search sets the values of this phase
    for (const SymmetryCase &c : symmetryCases) {
      std::string mirrored = MirrorFen(c.fen);
      SearchResult original = SearchPosition(c.fen, depth);
      SearchResult flipped = SearchPosition(mirrored.c_str(), depth);
      ASSERT_EQ(original.outcome, SEARCH_MOVE) << c.what;
      ASSERT_EQ(flipped.outcome, SEARCH_MOVE) << c.what;
      EXPECT_EQ(flipped.score, original.score)
          << c.what << ", phase " << endgame << "\n" << original.output << "\n" << flipped.output;
    }
  }
}
