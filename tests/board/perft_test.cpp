// Perft counts of the standard positions at depths that run in seconds under the sanitizers.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/perft.h"
#include "support.h"

// Counts the move tree of each listed position to a fixed depth with Perft and compares it with a
// known total, so that an illegal, missing or doubled move shows as a wrong number. Each row sets
// up its own position on tables initialised once.
struct PerftCase {
  const char *fen;
  int depth;
  uint64_t nodes;
};

TEST(Perft, StandardPositionsMatchPublishedCounts) {
  static const PerftCase cases[] = {
      {"startpos", 1, 20},
      {"startpos", 2, 400},
      {"startpos", 3, 8902},
      {"startpos", 4, 197281},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 81467},
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 3, 19073},
  };
  InitBoardForTests();
  for (const PerftCase &c : cases) {
    SetUpPosition(c.fen);
    EXPECT_EQ(Perft(c.depth), c.nodes) << c.fen << " depth " << c.depth;
    // A list taken and not released on some path of the tree leaves this count above 0.
    EXPECT_EQ(moveListsAllocated, 0) << c.fen;
  }
}
