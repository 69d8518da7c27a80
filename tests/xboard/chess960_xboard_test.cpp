// Chess960 over xboard: the variant is announced and taken, positions come with setboard (or
// edit, with rights to the outermost rooks), the opponent's castling is read as O-O, O-O-O or
// the king taking its rook, and the engine castles with "move O-O".
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

TEST(XboardChess960, TheVariantIsAnnouncedAndMovesIncludingCastlingAreRead) {
  std::string out = RunEngine("xboard\nprotover 2\nquit\n");
  EXPECT_TRUE(Contains(out, "feature variants=\"normal,fischerandom\"\n")) << out;
  struct Case {
    const char *moves;
    const char *answer;  // the engine's reply in force mode is none: "ping 1" must come back alone
  } cases[] = {
      // both short castlings as O-O and as the king taking its rook, then the king steps to the
      // square the rook left (legal only after the castling)
      {"O-O\ng8h8\ng1h1\n", "pong 1\n"},
      {"g1h1\nO-O\nh2h3\ng8h8\n", "pong 1\n"},
      {"O-O-O\nO-O-O\nc1b1\n", "pong 1\n"},
      {"g1g1\n", "Illegal move"},  // no such text
  };
  for (const Case &c : cases) {
    out = RunSession(std::string("variant fischerandom\nforce\n"
                                 "setboard 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1\n") +
                     c.moves + "ping 1\nquit\n");
    EXPECT_TRUE(Contains(out, c.answer)) << c.moves << out;
    if (std::string(c.answer) == "pong 1\n") {
      EXPECT_FALSE(Contains(out, "Illegal move")) << c.moves << out;
    }
  }
}

TEST(XboardChess960, TheEngineCastlesAsOO) {
  // The king stays on g1 and the rook goes to f1 with mate.
  std::string out = RunSession("variant fischerandom\nforce\nsetboard 4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1\nsd 4\ngo\n"
                               "ping 1\nquit\n");
  EXPECT_TRUE(Contains(out, "\nmove O-O\n")) << out;
  // After edit the outermost rooks may castle: the same mate.
  out = RunSession("variant fischerandom\nforce\nedit\n#\nKg1\nRh1\nc\nKf8\nRe8\nRg8\nPe7\nPg7\n.\nsd 4\ngo\nping 1\nquit\n");
  EXPECT_TRUE(Contains(out, "\nmove O-O\n")) << out;
  // The classic style says that the strong style plays the game.
  out = RunSession("option Style=classic\nvariant fischerandom\nping 1\nquit\n");
  EXPECT_TRUE(Contains(out, "telluser The classic style does not play Chess960")) << out;
}

}  // namespace
