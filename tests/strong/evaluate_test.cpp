// The strong style's evaluation: colour symmetry over a table of positions that switch every
// term on, the sign of each term on a position made to show it, and the scale of its scores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "strong/evaluate.h"
#include "support.h"

namespace {

// The evaluation of a FEN for the side to move, with its terms.
int EvaluateFen(const char *fen, EvalTerms &terms) {
  // StrongEvaluateWithTerms takes no position. It scores whatever SetUpPosition last left on the
  // global board, so the setup has to come first.
  SetUpPosition(fen);
  return StrongEvaluateWithTerms(terms);
}

// Shorthand for tests that need only the score; the terms are dropped. One-argument calls with a
// plain literal also land here, through conversion to std::string.
int EvaluateFen(const std::string &fen) {
  EvalTerms terms;
  return EvaluateFen(fen.c_str(), terms);
}

// One row of the symmetry table; the label appears only in failure messages.
struct MirrorCase {
  const char *what;
  const char *fen;
};

// Three tests walk this table: the colour mirror, the trace model and the pawn table. A row added
// here must hold in all of them.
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
    {"outposts, phalanx and supported pawns", "r4rk1/pp3ppp/3p4/2pPn3/2P1PN2/1B6/PP3PPP/R4RK1 w - - 0 1"},
    {"rooks on the seventh, storming pawns", "6k1/1R3p2/5Pp1/6P1/7P/8/r4P2/6K1 b - - 0 1"},
    {"unstoppable passers in a pawn ending", "8/1p6/8/6P1/k7/8/8/4K3 w - - 0 1"},
    {"opposite bishops", "4k3/3b1p2/4p3/8/8/2B1P3/5P2/4K3 w - - 0 1"},
    {"a rook pawn and the wrong bishop", "7k/8/7P/8/8/8/4B3/6K1 b - - 0 1"},
};

}  // namespace

// Scores are from the side to move's view, and the mirror swaps that side together with the
// colours. The two numbers must therefore be equal, not opposite. A term counted for one colour
// only, or with ranks read from the wrong end, breaks the equality.
TEST(StrongEval, PositionAndColourMirrorEvaluateTheSame) {
  // Every test that sets up a position calls this itself, so each can run alone under a filter or
  // in another order.
  InitBoardForTests();
  for (const MirrorCase &c : mirrorCases) {
    int direct = EvaluateFen(c.fen);
    std::string mirrored = MirrorFen(c.fen);
    EXPECT_EQ(direct, EvaluateFen(mirrored)) << c.what << "\n" << c.fen << "\n" << mirrored;
  }
}

// Both sides have the same pieces on mirrored squares, so their terms cancel and what is left is
// the bonus for moving. The bounds admit 1 to 39.
TEST(StrongEval, StartPositionIsNearlyLevel) {
  InitBoardForTests();
  int v = EvaluateFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_GT(v, 0) << "the side to move has the tempo";
  EXPECT_LT(v, 40);
}

// Subtracting the bare-kings score isolates what the e2 pawn adds. That includes its square and
// its being passed, since Black has no pawns, so the test accepts a window from 90 to 160 and not
// one exact value.
TEST(StrongEval, APawnIsWorthAboutAHundredInTheEndgame) {
  InitBoardForTests();
  int v = EvaluateFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1") - EvaluateFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_GE(v, 90);
  EXPECT_LE(v, 160);
}

// Each case compares two positions that differ in one feature; the term named must favour the
// first one (White's point of view, White to move in both but one). The king's terms are shown
// with queens on, where their middle-game halves count.
struct TermCase {
  const char *what;
  const char *better;
  const char *worse;
  // Pointer to member: it picks the one field of EvalTerms that the row compares, so one loop
  // serves all the terms.
  Score EvalTerms::*term;
  // Indexes both the trace's coefficients and StrongWeight. For weights kept per rank the offset
  // is the rank counted from zero: the pawn on h5 uses IDX_PASSED_PAWN + 4, the phalanx on d4 and
  // e4 IDX_PHALANX_PAWN + 3.
  int weight;  // the weight that must count more for White in the first one; -1 for none
};

TEST(StrongEval, EachTermFavoursTheSideThatHasIt) {
  // Rows hold everything but their feature as equal as they can. In the passed pawn row with two
  // kings, these stand 4 and 3 steps from the pawn in both positions. In the tempo row only the
  // side to move differs: the g5 pawn needs 3 moves to g8 and the king on c6 needs 4, so Black
  // catches it only when moving first.
  static const TermCase cases[] = {
      {"a knight more", "4k3/8/8/8/8/2N5/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", &EvalTerms::material, IDX_PIECE_VALUE + 1},
      {"a central knight", "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/N3K3 w - - 0 1", &EvalTerms::material, -1},
      {"doubled pawns", "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", &EvalTerms::pawns, IDX_DOUBLED_PAWN},
      {"an isolated pawn", "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", "4k3/8/8/8/8/8/2P1P3/4K3 w - - 0 1", &EvalTerms::pawns, IDX_ISOLATED_PAWN},
      {"a passed pawn", "4k3/8/8/7P/8/8/8/4K3 w - - 0 1", "4k3/7p/8/7P/8/8/8/4K3 w - - 0 1", &EvalTerms::pawns, IDX_PASSED_PAWN + 4},
      {"a passed pawn further on, the kings as far", "8/8/8/K3P2k/8/8/8/8 w - - 0 1", "8/8/8/K6k/8/4P3/8/8 w - - 0 1",
       &EvalTerms::pawns, IDX_PASSED_PAWN + 4},
      {"the bishop pair", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", "4k3/8/8/8/8/8/8/2B1KN2 w - - 0 1", &EvalTerms::pieces, IDX_BISHOP_PAIR},
      {"a mobile bishop", "4k3/8/8/8/8/8/1B6/4K3 w - - 0 1", "4k3/8/8/8/8/2P5/1BP5/4K3 w - - 0 1", &EvalTerms::pieces, -1},
      {"a rook on an open file", "4k3/pp4pp/8/8/8/8/PP4PP/3RK3 w - - 0 1", "4k3/pp1p2pp/8/8/8/8/PP1P2PP/3RK3 w - - 0 1",
       &EvalTerms::pieces, IDX_ROOK_OPEN_FILE},
      {"pawn shelter", "r2q2k1/5ppp/8/8/8/8/5PPP/R2Q2K1 w - - 0 1", "r2q2k1/5ppp/8/8/5PPP/8/8/R2Q2K1 w - - 0 1",
       &EvalTerms::king, IDX_SHELTER_MISSING},
      {"pieces near the other king", "6k1/5ppp/8/6N1/7Q/8/5PPP/6K1 w - - 0 1", "6k1/5ppp/8/8/8/8/5PPP/1N1Q2K1 w - - 0 1",
       &EvalTerms::king, -1},
      {"a knight attacked by a pawn", "4k3/8/8/2n5/3P4/8/8/4K3 w - - 0 1", "4k3/8/8/n7/3P4/8/8/4K3 w - - 0 1",
       &EvalTerms::threats, IDX_THREAT_BY_PAWN},
      {"a rook attacked by a bishop", "4k3/8/2r5/8/8/8/6B1/4K3 w - - 0 1", "4k3/8/3r4/8/8/8/6B1/4K3 w - - 0 1",
       &EvalTerms::threats, IDX_THREAT_BY_MINOR},
      {"an undefended piece attacked", "4k3/8/8/8/8/1b6/8/1R2K3 w - - 0 1", "4k3/8/8/8/8/2b5/8/1R2K3 w - - 0 1",
       &EvalTerms::threats, IDX_HANGING_PIECE},
      {"a phalanx", "4k3/3pp3/8/8/3PP3/8/8/4K3 w - - 0 1", "4k3/3pp3/8/8/3P4/8/4P3/4K3 w - - 0 1", &EvalTerms::pawns,
       IDX_PHALANX_PAWN + 3},
      {"a supported pawn", "4k3/3pp3/8/8/4P3/3P4/8/4K3 w - - 0 1", "4k3/3pp3/8/8/4P3/8/3P4/4K3 w - - 0 1",
       &EvalTerms::pawns, IDX_SUPPORTED_PAWN + 3},
      {"no backward pawn", "4k3/8/4p3/8/2P5/3P4/8/4K3 w - - 0 1", "4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1",
       &EvalTerms::pawns, IDX_BACKWARD_PAWN},
      {"a passer with a free path", "4k3/8/8/2P5/8/8/8/4K3 w - - 0 1", "4k3/8/2n5/2P5/8/8/8/4K3 w - - 0 1",
       &EvalTerms::pawns, IDX_PASSED_FREE_PATH + 4},
      {"the enemy king far from a passer", "8/8/8/3P4/8/8/8/k3K3 w - - 0 1", "8/2k5/8/3P4/8/8/8/4K3 w - - 0 1",
       &EvalTerms::pawns, IDX_PASSED_ENEMY_KING + 4},
      {"the own king near a passer", "8/8/8/3PK3/8/8/8/k7 w - - 0 1", "8/8/8/3P4/8/8/8/k3K3 w - - 0 1",
       &EvalTerms::pawns, IDX_PASSED_OWN_KING + 4},
      {"a passer outside the square", "8/8/8/6P1/k7/8/8/4K3 w - - 0 1", "8/5k2/8/6P1/8/8/8/4K3 w - - 0 1",
       &EvalTerms::pawns, IDX_PASSED_UNSTOPPABLE},
      {"the tempo to reach the square", "8/8/2k5/6P1/8/8/8/4K3 w - - 0 1", "8/8/2k5/6P1/8/8/8/4K3 b - - 0 1",
       &EvalTerms::pawns, IDX_PASSED_UNSTOPPABLE},
      {"a knight outpost", "4k3/8/3p4/2pNp3/2P1P3/8/8/4K3 w - - 0 1", "4k3/2p5/3p4/3Np3/2P1P3/8/8/4K3 w - - 0 1",
       &EvalTerms::pieces, IDX_KNIGHT_OUTPOST},
      {"a bishop outpost", "4k3/p7/8/3B4/2P5/8/8/4K3 w - - 0 1", "4k3/2p5/8/3B4/2P5/8/8/4K3 w - - 0 1", &EvalTerms::pieces,
       IDX_BISHOP_OUTPOST},
      {"a rook on the seventh", "6k1/1R3ppp/8/8/8/8/8/6K1 w - - 0 1", "6k1/5ppp/1R6/8/8/8/8/6K1 w - - 0 1",
       &EvalTerms::pieces, IDX_ROOK_ON_SEVENTH},
      {"a rook on a half-open file", "4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", "4k3/3p4/8/8/8/8/3P4/3RK3 w - - 0 1",
       &EvalTerms::pieces, IDX_ROOK_HALF_OPEN_FILE},
      {"no pawn storm", "r2q2k1/5ppp/8/8/8/8/5PPP/R2Q2K1 w - - 0 1", "r2q2k1/5ppp/8/8/6p1/8/5PPP/R2Q2K1 w - - 0 1",
       &EvalTerms::king, IDX_PAWN_STORM + 3},
      {"no open file near the king", "r2q2k1/5ppp/8/8/8/8/5PPP/R2Q2K1 w - - 0 1", "r2q2k1/5ppp/8/8/8/8/5P1P/R2Q2K1 w - - 0 1",
       &EvalTerms::king, IDX_SHELTER_OPEN_FILE},
  };
  InitBoardForTests();
  for (const TermCase &c : cases) {
    EvalTerms better, worse;
    EvaluateFen(c.better, better);
    EvaluateFen(c.worse, worse);
    // Both positions are blended with the first one's phase. With a phase each, a row that changes
    // the material, such as the extra knight, would also measure the shift between middle game and
    // endgame.
    int phase = better.phase;
    // The sum is left undivided by FULL_PHASE, so a small difference between the terms is not
    // rounded away.
    auto blend = [phase](Score s) { return MgOf(s) * phase + EgOf(s) * (FULL_PHASE - phase); };
    EXPECT_GT(blend(better.*c.term), blend(worse.*c.term)) << c.what;
    if (c.weight < 0) continue;
    EvalTrace betterTrace, worseTrace;
    // The board still holds the worse position from the evaluation above, so the better one must
    // be set up again before it is traced.
    SetUpPosition(c.better);
    StrongEvaluateTraced(betterTrace);
    SetUpPosition(c.worse);
    StrongEvaluateTraced(worseTrace);
    int more = betterTrace.coefficient[c.weight] - worseTrace.coefficient[c.weight];
    // The product covers bonuses and penalties alike. If the second position has one more doubled
    // pawn, the count differs by -1, and a penalty of -10 gives +10. Equal counts, or a weight
    // that blends to zero, give 0 and fail.
    EXPECT_GT(more * blend(StrongWeight(c.weight)), 0) << c.what << ": the weight must count and favour White";
  }
}

// The pairs mix signs and include {0, -1} and {-1, 0}, so a half that disturbs its neighbour shows
// up. Sums and multiples must act on each half separately: {300, 500} doubled has 600 as its
// middle-game half, and tripled has 1500 as its endgame half.
TEST(StrongEval, ScorePairsKeepBothHalves) {
  static const int values[][2] = {{10, -20}, {-20, 10}, {0, -1}, {-1, 0}, {300, 500}, {-700, -900}};
  for (const auto &v : values) {
    Score s = S(v[0], v[1]);
    EXPECT_EQ(MgOf(s), v[0]);
    EXPECT_EQ(EgOf(s), v[1]);
    EXPECT_EQ(MgOf(s + s), 2 * v[0]);
    EXPECT_EQ(EgOf(s * 3), 3 * v[1]);
  }
}

// Drawn or drawish endings that the stronger side cannot win: the score is scaled to the given
// 128ths of the unscaled one.
TEST(StrongEval, DrawishEndingsAreScaledTowardsADraw) {
  // The SCALE_FULL rows are near twins of drawish ones and guard against scaling too much. With
  // the pawn on h6 the bishop on e2 cannot control the dark corner h8 and the scale is 0; moved to
  // d2 it can, and the score stays whole.
  static const struct {
    const char *what;
    const char *fen;
    int scale;
  } cases[] = {
      {"a lone knight", "8/8/3k4/8/8/2N5/8/4K3 w - - 0 1", 0},
      {"two knights", "8/8/3k4/8/8/2N1N3/8/4K3 w - - 0 1", 0},
      {"a rook against a bishop", "8/8/3k4/5b2/8/2R5/8/4K3 w - - 0 1", SCALE_NO_PAWN},
      {"a rook pawn with the wrong bishop, the king in the corner", "7k/8/7P/8/8/8/4B3/6K1 w - - 0 1", 0},
      {"a rook pawn, the king in front", "k7/8/8/P7/8/8/8/4K3 w - - 0 1", 0},
      {"opposite bishops alone", "4k3/3b1p2/4p3/8/8/2B1P3/5P2/4K3 w - - 0 1", SCALE_OPPOSITE_BISHOPS},
      {"a rook pawn with the right bishop", "7k/8/7P/8/8/8/3B4/6K1 w - - 0 1", SCALE_FULL},
      {"bishops of one colour", "4k3/5p2/4p3/4b3/8/2B1P3/5P2/4K3 w - - 0 1", SCALE_FULL},
      {"a rook more", "8/8/3k4/8/8/2R5/8/4K3 w - - 0 1", SCALE_FULL},
  };
  InitBoardForTests();
  for (const auto &c : cases) {
    EvalTerms terms;
    EvaluateFen(c.fen, terms);
    // Compares the factor itself, because a small final score could have other causes.
    EXPECT_EQ(terms.scale, c.scale) << c.what;
  }
}

// The tuner works on the trace: its linear model must give the evaluation back, for every
// position of the mirror table.
TEST(StrongEval, TheTraceGivesTheEvaluationBack) {
  InitBoardForTests();
  for (const MirrorCase &c : mirrorCases) {
    SetUpPosition(c.fen);
    EvalTrace trace;
    int traced = StrongEvaluateTraced(trace);
    // Tracing must not change the result, so the traced and the plain evaluation of the same board
    // have to agree exactly.
    EXPECT_EQ(traced, StrongEvaluate()) << c.what;
    long mg = 0, eg = 0;
    for (int i = 0; i < NR_WEIGHTS; i++) {
      // Each weight holds two halves, so the model keeps two sums and blends them only at the end,
      // as the phase belongs to the whole position.
      mg += (long)trace.coefficient[i] * MgOf(StrongWeight(i));
      eg += (long)trace.coefficient[i] * EgOf(StrongWeight(i));
    }
    // The order of the integer divisions matters, as the comparison is exact: first the phase
    // blend is cut to a whole number, then the scale is applied and cut again. At a scale of 64
    // out of 128, a blend of 101 becomes 50.
    long blended = (mg * trace.phase + eg * (FULL_PHASE - trace.phase)) / FULL_PHASE * trace.scale / SCALE_FULL;
    // The model adds up from White's point of view while the evaluation speaks for the side to
    // move, so the sign flips when Black is to move.
    EXPECT_EQ(sideToMove == WHITE ? blended : -blended, traced) << c.what;
  }
}

// The pawn table gives what a fresh evaluation gives, also when positions with other pawns
// have filled it in between.
TEST(StrongEval, ThePawnTableKeepsTheScores) {
  InitBoardForTests();
  static PawnTable table;
  // The table is static and outlives one run of the test; clearing it makes a repeated run in the
  // same process start empty too.
  ClearPawnTable(table);
  // The mirror table, then placements that share one colour's pawns and differ in the other's.
  std::vector<std::string> fens;
  for (const MirrorCase &c : mirrorCases) fens.push_back(c.fen);
  // Pawns of both colours, White's only, Black's only, and none. A lookup that ignored one
  // colour's pawns would take one of these for another and return the wrong score.
  for (const char *fen : {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
                          "4k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"})
    fens.push_back(fen);
  // The first round fills the table; the second can meet entries left by the first, after all the
  // other positions have passed through.
  for (int round = 0; round < 2; round++) {
    for (const std::string &fen : fens) {
      SetUpPosition(fen.c_str());
      EvalTrace trace;
      // The traced evaluation is given no table, so it serves as the reference for the cached one
      // on the same board.
      int fresh = StrongEvaluateTraced(trace);
      int cached = StrongEvaluate(table);
      EXPECT_EQ(cached, fresh) << fen << " in round " << round;
    }
  }
}

TEST(StrongEval, PawnlessEndingsWithoutAWinningLeadScoreNearZero) {
  InitBoardForTests();
  // The scaling test expects a factor of 0 for this same position, so the bound of 60 leaves room
  // to spare. The rook position below keeps its full scale and must show a clear lead.
  EXPECT_LT(EvaluateFen("8/8/3k4/8/8/2N5/8/4K3 w - - 0 1"), 60) << "a knight cannot mate";
  EXPECT_GT(EvaluateFen("8/8/3k4/8/8/2R5/8/4K3 w - - 0 1"), 400) << "a rook can";
}
