// Chess960 over UCI: UCI_Chess960 writes and reads castling as the king taking its own rook,
// normal chess keeps the king's two-square step, the position's castling fields name the rooks,
// a search plays a legal move, and the classic style is not used for it.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

std::string Uci(const std::string &lines) { return RunEngine("uci\n" + lines + "quit\n"); }

const char *const CHESS960_ON = "setoption name UCI_Chess960 value true\n";

TEST(UciChess960, CastlingTextInBothDirections) {
  struct Case {
    bool chess960;
    std::string position;
    int depth;                     // of "go perft"
    const char *present, *absent;  // in the answer
  } cases[] = {
      {false, "fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, "e1g1: 1\n", "e1h1: 1\n"},
      {false, "fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, "e1c1: 1\n", "e1a1: 1\n"},
      {true, "fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, "e1h1: 1\n", "e1g1: 1\n"},
      {true, "fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, "e1a1: 1\n", "e1c1: 1\n"},
      {true, "fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1", 1, "g1h1: ", "g1g1: "},
      {true, "fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1", 1, "g1b1: ", "g1c1: "},
      // read: White castles short (the king stays on g1), Black long; then the count of another engine
      {true, "fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1 moves g1h1 g8b8", 3, "Nodes searched: 13001\n",
       "illegal move"},
      {false, "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", 1, "Nodes searched: 29\n", "illegal move"},
      {false, "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1", 1, "info string illegal move e1h1", "Nodes searched: 29\n"},
  };
  for (const Case &c : cases) {
    std::string out = Uci(std::string(c.chess960 ? CHESS960_ON : "") + "position " + c.position + "\ngo perft " +
                          std::to_string(c.depth) + "\n");
    EXPECT_TRUE(Contains(out, c.present)) << c.position << "\n" << out;
    EXPECT_FALSE(Contains(out, c.absent)) << c.position << "\n" << out;
  }
}

TEST(UciChess960, SearchPlaysALegalMoveAndCastlesToMate) {
  // Array 0 after a few moves: the best move is one of the divide's moves.
  std::string position =
      "position fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1 moves e2e4 e7e5 e1d3 e8d6\n";
  std::string out = Uci(std::string(CHESS960_ON) + position + "go perft 1\ngo depth 6\n");
  std::vector<std::string> best = LinesStartingWith(out, "bestmove ");
  ASSERT_EQ(best.size(), 1u) << out;
  std::string move = best[0].substr(9, best[0].find(' ', 9) - 9);
  EXPECT_TRUE(Contains(out, "\n" + move + ": ")) << move << "\n" << out;
  // The king stays on g1 and the rook goes to f1 with mate.
  out = Uci(std::string(CHESS960_ON) + "position fen 4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1\ngo depth 4\n");
  EXPECT_TRUE(Contains(out, "\nbestmove g1h1")) << out;
}

TEST(UciChess960, TheClassicStyleDoesNotPlayIt) {
  std::string out = Uci(std::string("setoption name Style value classic\n") + CHESS960_ON +
                        "setoption name Style value classic\nisready\n");
  EXPECT_TRUE(Contains(out, "info string the classic style does not play Chess960: Style is strong now\n")) << out;
  EXPECT_TRUE(Contains(out, "info string the classic style does not play Chess960: Style stays strong while "
                            "UCI_Chess960 is on\n")) << out;
  EXPECT_TRUE(Contains(Uci(""), "option name UCI_Chess960 type check default false\n"));
}

}  // namespace
