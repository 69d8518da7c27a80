// The move count of perft's last ply against the length of the full list, at every node of
// small trees from positions full of the generator's special cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "support.h"

// `depth` counts the plies walked below the root, and the nodes at the last ply are compared too.
// The start position at depth 3 visits 1 + 20 + 400 + 8902 = 9323 nodes.
struct CountCase {
  const char *what;
  const char *fen;
  int depth;
};

// `path` holds the moves from the root to the current node, so that a failure can be replayed by
// hand. The other two fields add up over the whole tree.
struct CountWalk {
  std::vector<Move> path;
  int failures = 0;
  uint64_t nodes = 0;
};

// Compares the count with the list at this node and every node below it, `depth` plies deep.
static void CompareBelow(CountWalk &w, int depth) {
  MoveList list;
  GenerateMoves(list);
  // nrCheckers is a global that is read again after the count, so the value belonging to the list
  // is saved first.
  int listedCheckers = nrCheckers;
  int counted = CountLegalMoves();
  w.nodes++;
  // The increment runs on a mismatch alone. Every mismatch is counted, but the first ten are
  // printed, which keeps a broken generator from flooding the output.
  if ((counted != list.count || nrCheckers != listedCheckers) && ++w.failures <= 10) {
    std::string line;
    for (const Move &m : w.path) line += MoveCoordinates(m) + " ";
    ADD_FAILURE() << "counted " << counted << " moves, listed " << (int)list.count << " (checkers "
                  << (int)nrCheckers << " and " << listedCheckers << ") after [" << line << "]";
  }
  // The list has to live until the loop is done, so a walk of depth 4 holds up to five lists at
  // once. Each MakeMove is paired with an UnmakeMove, and `path` grows and shrinks in step with
  // them.
  if (depth > 0) {
    for (int i = 0; i < list.count; i++) {
      w.path.push_back(list.moves[i]);
      MakeMove(list.moves[i]);
      CompareBelow(w, depth - 1);
      UnmakeMove();
      w.path.pop_back();
    }
  }
  ReleaseMoveList(list);
}

// The en-passant cases come in contrasting kinds. With a king on a5 and a rook on h5, b5xc6 clears
// both b5 and c5 and exposes the king. With a king on g5 and a rook on a5, d5xe6 is legal because
// the pawn on c5 still blocks the rank.
TEST(MoveCount, EqualsTheFullListAtEveryNode) {
  static const CountCase cases[] = {
      {"start position", "startpos", 3},
      {"Kiwipete: castling both ways, pins, en passant",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"rook endgame with en passant along the king's rank", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      {"promotions and checks", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"the same mirrored, black to move", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3},
      {"promotion by capture", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
      {"middle game", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2},
      {"en passant would empty the king's rank towards a rook", "8/8/8/KPp4r/8/8/8/7k w - c6 0 1", 4},
      {"en passant along a diagonal pin", "8/7k/8/8/3Pp3/8/8/1B4K1 b - d3 0 1", 4},
      {"en passant takes the checking pawn", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 4},
      {"en passant by two pawns, one of them pinned", "4k2b/8/8/3PpP2/8/3K4/8/8 w - e6 0 1", 4},
      {"en passant beside the king's rank, a pawn still between", "4k3/8/8/r1pPp1K1/8/8/8/8 w - e6 0 1", 4},
      {"double check by a rook and a knight", "4r2k/8/8/7B/8/5n2/8/R3K2R w KQ - 0 1", 3},
      {"castling through attacked squares", "r3k2r/8/8/8/8/8/6p1/R3K2R w KQkq - 0 1", 3},
      {"long castling while only b1 is attacked", "4k3/8/8/8/8/n7/8/R3K3 w Q - 0 1", 3},
      {"under-promotions on both sides", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
      {"pawns pinned on a file, a diagonal and a rank", "3r3k/8/5b2/3PP3/r1PK4/8/8/8 w - - 0 1", 3},
      {"a pawn pinned on its file keeps its double step", "4r1k1/8/8/8/8/8/4P3/4K3 w - - 0 1", 4},
      {"check that only a double step blocks", "7k/8/pp6/8/K6r/8/2Pn4/2b5 w - - 0 1", 3},
      {"sliders pinned on their own lines and across them", "3rk3/8/8/7q/b2R4/8/2R1B3/3K1Q1r w - - 0 1", 3},
      {"a queen against a lone king", "8/8/8/4k3/8/8/3Q4/K7 b - - 0 1", 4},
  };
  InitBoardForTests();
  for (const CountCase &c : cases) {
    SetUpPosition(c.fen);
    CountWalk w;
    CompareBelow(w, c.depth);
    EXPECT_EQ(w.failures, 0) << c.what;
    // More than one node shows that the root had a legal move. Otherwise a count of 0 against an
    // empty list would pass without testing anything.
    EXPECT_GT(w.nodes, 1u) << c.what;
    // Each node released its own list on the way back up, so none may remain here.
    EXPECT_EQ(moveListsAllocated, 0) << c.what;
  }
}
