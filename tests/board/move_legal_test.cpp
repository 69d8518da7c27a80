// The no-legal-move test, with its quick look at the free pawns' pushes, against the full
// generator (no move exactly when its list is empty, the same checkers): on positions built for
// each way a move can be missing or a check hidden, and at every node of small trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "support.h"

namespace {

struct NoMoveCase {
  const char *what;
  const char *fen;
  bool noMove;   // the side to move has no legal move
  int checkers;  // the pin pass's count of checkers
};

struct NoMoveWalk {
  std::vector<Move> path;
  int failures = 0;
  uint64_t nodes = 0;
  uint64_t noMoveNodes = 0;
};

// Both entries to the test (after a pin pass here, and with the pass of its own) against the
// generator's list of this position, which the caller generated; the generator's checkers are
// the ones given.
bool AgreesWithTheGenerator(const MoveList &list, int listedCheckers, bool &noMove) {
  ComputePinsAndChecks();
  noMove = HasNoLegalMoveWithPinsKnown();
  bool agrees = nrCheckers == listedCheckers;
  agrees &= HasNoLegalMove() == noMove && nrCheckers == listedCheckers;
  return agrees && noMove == (list.count == 0);
}

// Compares the test with the generator here and at every node `depth` plies below.
void CompareBelow(NoMoveWalk &w, int depth) {
  MoveList list;
  GenerateMoves(list);
  int listedCheckers = nrCheckers;
  bool noMove;
  w.nodes++;
  if (!AgreesWithTheGenerator(list, listedCheckers, noMove) && ++w.failures <= 10) {
    std::string line;
    for (const Move &m : w.path) line += MoveCoordinates(m) + " ";
    ADD_FAILURE() << "no move " << noMove << " against " << (int)list.count << " listed, checkers "
                  << (int)nrCheckers << " against " << listedCheckers << " after [" << line << "]";
  }
  w.noMoveNodes += noMove;
  for (int i = 0; depth > 0 && i < list.count; i++) {
    w.path.push_back(list.moves[i]);
    MakeMove(list.moves[i]);
    CompareBelow(w, depth - 1);
    UnmakeMove();
    w.path.pop_back();
  }
  ReleaseMoveList(list);
}

}  // namespace

TEST(MoveLegal, NoLegalMoveTestAgreesWithTheGenerator) {
  static const NoMoveCase cases[] = {
      {"start position", "startpos", false, 0},
      {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, 0},
      {"a push to the last rank", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, 0},
      {"check by a pawn, a free push elsewhere", "4k3/8/8/8/8/8/P2p4/4K3 w - - 0 1", false, 1},
      {"check by a knight, a free push elsewhere", "4k3/8/8/8/8/5n2/P7/4K3 w - - 0 1", false, 1},
      {"check by a bishop, a free push elsewhere", "4k3/8/8/b7/8/8/P7/4K3 w - - 0 1", false, 1},
      {"check by a rook, a free push elsewhere", "4k3/8/8/8/8/8/P7/r3K3 w - - 0 1", false, 1},
      {"check by a queen, a free push elsewhere", "4k3/8/8/8/8/8/P7/4K2q w - - 0 1", false, 1},
      {"double check by a rook and a knight", "4r2k/8/8/7B/8/5n2/P7/R3K2R w KQ - 0 1", false, 2},
      {"mate by a pawn, a free push elsewhere", "7k/5PP1/7K/8/8/p7/8/8 b - - 0 1", true, 1},
      {"mate by a knight, a free push elsewhere", "6rk/5Npp/8/8/8/p7/8/6K1 b - - 0 1", true, 1},
      {"mate by a bishop, a free push elsewhere", "7k/7p/8/4B3/8/p7/8/2K3R1 b - - 0 1", true, 1},
      {"mate by a rook, a free push elsewhere", "R5k1/5ppp/8/8/8/p7/8/6K1 b - - 0 1", true, 1},
      {"mate by a queen, a free push elsewhere", "k7/1Q6/1K6/8/8/8/7p/8 b - - 0 1", true, 1},
      {"a pinned knight and king moves", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", false, 0},
      {"only the king moves, its pawn blocked", "7k/8/8/8/8/p7/P7/K7 w - - 0 1", false, 0},
      {"only a pinned bishop moves, along its pin", "1r5k/8/8/4b3/8/p1B5/P7/K7 w - - 0 1", false, 0},
      {"a pawn pinned on its file, another blocked", "4r2k/8/8/8/8/p7/P3P3/4K3 w - - 0 1", false, 0},
      {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", true, 0},
      {"stalemate with a blocked black pawn", "k7/P7/K7/8/8/7p/7P/8 b - - 0 1", true, 0},
      {"stalemate but for a push of a pawn pinned on a diagonal", "k7/7R/2p5/8/4B3/8/8/1R5K b - - 0 1", true, 0},
      {"stalemate but for steps of a knight pinned on a file", "k7/n7/8/8/8/8/8/RR5K b - - 0 1", true, 0},
      {"en passant is the only move", "7k/5Q2/6K1/8/3Pp3/4P3/8/8 b - d3 0 1", false, 0},
      {"en passant takes the checking pawn", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", false, 1},
  };
  InitBoardForTests();
  for (const NoMoveCase &c : cases) {
    SetUpPosition(c.fen);
    ASSERT_EQ(PositionFault(), nullptr) << c.what;
    MoveList list;
    GenerateMoves(list);
    int listedCheckers = nrCheckers;
    bool noMove;
    EXPECT_TRUE(AgreesWithTheGenerator(list, listedCheckers, noMove)) << c.what;
    ReleaseMoveList(list);
    EXPECT_EQ(noMove, c.noMove) << c.what;
    EXPECT_EQ(nrCheckers, c.checkers) << c.what;
  }
}

TEST(MoveLegal, NoLegalMoveTestAgreesWithTheGeneratorAtEveryNode) {
  // The standard perft positions one ply short of their tree depth, then checks, pins, mates
  // and stalemates a few plies away.
  std::vector<TreeCase> cases(treeCases, treeCases + NR_TREE_CASES);
  for (TreeCase &c : cases) c.depth = c.depth > 2 ? c.depth - 1 : c.depth;
  static const TreeCase more[] = {
      {"discovered checks by a knight off a rook's file", "4k3/8/8/8/4N3/8/PP6/K3R3 w - - 0 1", 3, 0},
      {"discovered checks by a pawn off a bishop's diagonal", "7k/8/8/4P3/8/2B5/8/K7 w - - 0 1", 3, 0},
      {"pawns pinned on a file, a diagonal and a rank", "3r3k/8/5b2/3PP3/r1PK4/8/8/8 w - - 0 1", 3, 0},
      {"a back-rank mate one move away", "6k1/5ppp/8/8/8/p7/5PPP/R5K1 w - - 0 1", 3, 0},
      {"a stalemate one move away", "7k/8/8/5Q2/8/8/8/6K1 w - - 0 1", 3, 0},
  };
  cases.insert(cases.end(), more, more + sizeof more / sizeof more[0]);
  InitBoardForTests();
  uint64_t noMoveNodes = 0;
  for (const TreeCase &c : cases) {
    SetUpPosition(c.fen);
    ASSERT_EQ(PositionFault(), nullptr) << c.name;
    NoMoveWalk w;
    CompareBelow(w, c.depth);
    EXPECT_EQ(w.failures, 0) << c.name;
    EXPECT_GT(w.nodes, 1u) << c.name;
    EXPECT_EQ(moveListsAllocated, 0) << c.name;
    noMoveNodes += w.noMoveNodes;
  }
  EXPECT_GT(noMoveNodes, 0u) << "the trees reach mates or stalemates";
}

// The positions no game can reach are refused with their reason, and a position one check short
// of them is not: two checkers are a double check, more than two are impossible.
TEST(MoveLegal, PositionFaultRefusesMoreThanTwoCheckers) {
  struct Case {
    const char *what;
    const char *fen;
    const char *fault;  // null for a position that can be played from
  };
  static const Case cases[] = {
      {"rook and knight: a double check", "4r2k/8/8/8/8/5n2/8/4K3 w - - 0 1", nullptr},
      {"rook, bishop and knight on White's king", "4r2k/8/8/8/1b6/3n4/8/4K3 w - - 0 1",
       "the side to move is in check by more than two pieces"},
      {"rook, bishop, knight and pawn on White's king", "4r2k/8/8/8/1b6/3n4/5p2/4K3 w - - 0 1",
       "the side to move is in check by more than two pieces"},
      {"rook, bishop and knight on Black's king", "4k3/8/3N4/8/B7/8/8/4RK2 b - - 0 1",
       "the side to move is in check by more than two pieces"},
      {"two rooks and a pawn on Black's king", "R3k3/3P4/8/8/8/8/8/4RK2 b - - 0 1",
       "the side to move is in check by more than two pieces"},
      {"the side not to move in check", "4k3/8/8/8/8/8/8/4RK2 b - - 0 1",
       "the side not to move is in check"},  // the FEN reader refuses it: the side is swapped below
  };
  InitBoardForTests();
  for (const Case &c : cases) {
    SetUpPosition(c.fen);
    if (!strcmp(c.what, "the side not to move in check")) sideToMove = WHITE;  // as edit mode may leave it
    const char *fault = PositionFault();
    EXPECT_EQ(fault ? std::string(fault) : "(none)", c.fault ? c.fault : "(none)") << c.what;
  }
}
