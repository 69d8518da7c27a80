// The strong style's evaluation: colour symmetry over a table of positions that switch every
// term on, the sign of each term on a position made to show it, and the scale of its scores.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "eval/strong/evaluate.h"
#include "support.h"

namespace {

// The evaluation of a FEN for the side to move, with its terms.
int EvaluateFen(const char *fen, EvalTerms &terms) {
  // The evaluation takes no position of its own: it reads the board that SetUpPosition has just
  // filled, so the set-up must come first.
  SetUpPosition(fen);
  return StrongEvaluateWithTerms(terms);
}

int EvaluateFen(const std::string &fen) {
  EvalTerms terms;
  return EvaluateFen(fen.c_str(), terms);
}

struct MirrorCase {
  const char *what;
  const char *fen;
};

// A term is compared between the colours only if one of these positions gives it something to
// count, so a new term needs a position here that switches it on.
const MirrorCase mirrorCases[] = {
    {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"after 1.e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"castled middle game", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    {"king attack, open files", "r1b2rk1/pp3ppp/2n5/q2p2N1/3P4/2PB4/P4PPP/R2QR1K1 w - - 0 14"},
    {"doubled, isolated and backward pawns", "4k3/p1p3pp/1p1p4/3P4/1P4P1/P3P2P/2P5/4K3 w - - 0 1"},
    {"passed pawns and kings", "8/1P3k2/8/3p4/8/2K5/6p1/8 b - - 0 1"},
    {"rook endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"bishop pair against knights", "4k3/pp3ppp/2n1n3/8/8/2B1B3/PP3PPP/4K3 w - - 0 1"},
    {"pawnless minor against bare king", "8/8/3k4/8/8/2N5/8/4K3 w - - 0 1"},
    {"queens and rooks on open files", "3r2k1/pp3ppp/2q5/8/3Q4/2P5/PP3PPP/3R2K1 b - - 0 1"},
    {"threats on every kind of piece", "r3k2r/ppp2ppp/2n1b3/3q4/2B1n3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1"},
};

}  // namespace

TEST(StrongEval, PositionAndColourMirrorEvaluateTheSame) {
  InitBoardForTests();
  for (const MirrorCase &c : mirrorCases) {
    int direct = EvaluateFen(c.fen);
    // Scores are for the side to move, and the mirrored position hands the move to the other
    // colour, so the two scores must be equal and not opposite in sign.
    std::string mirrored = MirrorFen(c.fen);
    EXPECT_EQ(direct, EvaluateFen(mirrored)) << c.what << "\n" << c.fen << "\n" << mirrored;
  }
}

TEST(StrongEval, StartPositionIsNearlyLevel) {
  InitBoardForTests();
  // Both sides have the same men on mirrored squares, so their terms cancel and what is left is
  // the gain of the side to move, which must lie from 1 to 39.
  int v = EvaluateFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_GT(v, 0) << "the side to move has the tempo";
  EXPECT_LT(v, 40);
}

TEST(StrongEval, APawnIsWorthAboutAHundredInTheEndgame) {
  InitBoardForTests();
  // The kings and the side to move are the same in both positions, so the difference is what the
  // pawn on e2 adds, its square and free path included.
  int v = EvaluateFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1") - EvaluateFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_GE(v, 90);
  EXPECT_LE(v, 160);
}

// Each case compares two positions that differ in one feature; the term named must favour the
// first one (White's point of view, White to move in both).
struct TermCase {
  const char *what;
  const char *better;
  const char *worse;
  Score EvalTerms::*term;
};

TEST(StrongEval, EachTermFavoursTheSideThatHasIt) {
  // The threat cases keep the same men and move only the black piece: the bishop on g2 attacks a
  // rook on c6 through f3, e4 and d5, but not one on d6.
  static const TermCase cases[] = {
      {"a knight more", "4k3/8/8/8/8/2N5/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", &EvalTerms::material},
      {"a central knight", "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/N3K3 w - - 0 1", &EvalTerms::material},
      {"doubled pawns", "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", &EvalTerms::pawns},
      {"an isolated pawn", "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", "4k3/8/8/8/8/8/2P1P3/4K3 w - - 0 1", &EvalTerms::pawns},
      {"a passed pawn", "4k3/8/8/7P/8/8/8/4K3 w - - 0 1", "4k3/7p/8/7P/8/8/8/4K3 w - - 0 1", &EvalTerms::pawns},
      {"a passed pawn further on", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", &EvalTerms::pawns},
      {"the bishop pair", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", "4k3/8/8/8/8/8/8/2B1KN2 w - - 0 1", &EvalTerms::pieces},
      {"a mobile bishop", "4k3/8/8/8/8/8/1B6/4K3 w - - 0 1", "4k3/8/8/8/8/2P5/1BP5/4K3 w - - 0 1", &EvalTerms::pieces},
      {"a rook on an open file", "4k3/pp4pp/8/8/8/8/PP4PP/3RK3 w - - 0 1", "4k3/pp1p2pp/8/8/8/8/PP1P2PP/3RK3 w - - 0 1",
       &EvalTerms::pieces},
      {"pawn shelter", "r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "r5k1/5ppp/8/8/5PPP/8/8/R5K1 w - - 0 1", &EvalTerms::king},
      {"pieces near the other king", "6k1/5ppp/8/6N1/7Q/8/5PPP/6K1 w - - 0 1", "6k1/5ppp/8/8/8/8/5PPP/1N1Q2K1 w - - 0 1",
       &EvalTerms::king},
      {"a knight attacked by a pawn", "4k3/8/8/2n5/3P4/8/8/4K3 w - - 0 1", "4k3/8/8/n7/3P4/8/8/4K3 w - - 0 1",
       &EvalTerms::threats},
      {"a rook attacked by a bishop", "4k3/8/2r5/8/8/8/6B1/4K3 w - - 0 1", "4k3/8/3r4/8/8/8/6B1/4K3 w - - 0 1",
       &EvalTerms::threats},
      {"an undefended piece attacked", "4k3/8/8/8/8/1b6/8/1R2K3 w - - 0 1", "4k3/8/8/8/8/2b5/8/1R2K3 w - - 0 1",
       &EvalTerms::threats},
  };
  InitBoardForTests();
  for (const TermCase &c : cases) {
    EvalTerms better, worse;
    EvaluateFen(c.better, better);
    EvaluateFen(c.worse, worse);
    // Both terms are weighted with the phase of the better position, so that a case with unequal
    // material, such as the extra knight, compares the terms and not two different weightings. The
    // blend is not divided by FULL_PHASE because only the order of the two results matters.
    int phase = better.phase;
    auto blend = [phase](Score s) { return MgOf(s) * phase + EgOf(s) * (FULL_PHASE - phase); };
    EXPECT_GT(blend(better.*c.term), blend(worse.*c.term)) << c.what;
  }
}

TEST(StrongEval, ScorePairsKeepBothHalves) {
  // Mixed signs and pairs such as 0 and -1 would show one half borrowing from the other. The sum
  // and the product must keep them apart too: -700 and -900 give -1400 when added and -2700 when
  // tripled.
  static const int values[][2] = {{10, -20}, {-20, 10}, {0, -1}, {-1, 0}, {300, 500}, {-700, -900}};
  for (const auto &v : values) {
    Score s = S(v[0], v[1]);
    EXPECT_EQ(MgOf(s), v[0]);
    EXPECT_EQ(EgOf(s), v[1]);
    EXPECT_EQ(MgOf(s + s), 2 * v[0]);
    EXPECT_EQ(EgOf(s * 3), 3 * v[1]);
  }
}

TEST(StrongEval, PawnlessEndingsWithoutAWinningLeadScoreNearZero) {
  InitBoardForTests();
  // White is one piece ahead in both positions. The limit of 60 lies below the 90 that a single
  // pawn must bring in the test above, so the lone knight may count for hardly anything, while the
  // rook keeps its value.
  EXPECT_LT(EvaluateFen("8/8/3k4/8/8/2N5/8/4K3 w - - 0 1"), 60) << "a knight cannot mate";
  EXPECT_GT(EvaluateFen("8/8/3k4/8/8/2R5/8/4K3 w - - 0 1"), 400) << "a rook can";
}
