// Setting up positions in edit mode and taking moves back with undo, through the protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "move_words.h"
#include "support.h"

struct SessionCase {
  std::string input;                // after "xboard" and "new"
  std::vector<std::string> errors;  // every line starting "Error", "ERROR" or "Illegal move"
  std::vector<std::string> undone;  // every "Undoing" line, in order
};

static void CheckSessions(const std::vector<SessionCase> &cases) {
  for (const SessionCase &c : cases) {
    std::string out = RunSession(c.input);
    EXPECT_EQ(LinesStartingWithAny(out, {"Error", "ERROR", "Illegal move"}), c.errors) << c.input;
    EXPECT_EQ(LinesStartingWith(out, "Undoing"), c.undone) << c.input;
  }
}

// The lines #, Ke1, Pe2, c, Ke8, . replace the game by White king e1 and pawn e2 against the
// Black king e8, White to move.
TEST(EditMode, PieceLinesBuildThePosition) {
  CheckSessions({
      // The game before edit is gone, Black's king cannot move first, there is no pawn on d2,
      // and the pawn and both kings move.
      {"force\n" + WordLines("e2e4 e7e5 edit # Ke1 Pe2 c Ke8 . undo e8d8 d2d4 e2e4 e8d7") +
           "undo 2\n",
       {"ERROR: no moves to take back", "Illegal move (ambiguous move): e8d8",
        "Illegal move (ambiguous move): d2d4"},
       {"Undoing move 1... e8-d7 ", "Undoing move 1. e2-e4 "}},
  });
}

// A king on e1 or e8 may castle towards each own rook on its a- or h-file home square, and
// only there; the rook lands beside the king and moves on from there.
TEST(EditMode, KingsAndRooksOnTheirHomeSquaresMayCastle) {
  CheckSessions({
      // The position xboard sets up, then castling on both wings and both rooks moving on.
      {"force\n" + WordLines("edit # Ra1 Ke1 Rh1 c Ra8 Ke8 Rh8 . e1g1 e8c8 f1f7 d8d1") + "undo 4\n",
       {},
       {"Undoing move 2... d8-d1 ", "Undoing move 2. f1-f7 ", "Undoing move 1... 0-0-0 ",
        "Undoing move 1. e1-g1 "}},
      // A rook off its home square gives no right on its wing (the pawn on d7 keeps the d-file
      // shut, so only the missing right refuses e8c8).
      {"force\n" + WordLines("edit # Ra1 Ke1 Rh2 c Ke8 Rh8 Ra7 Pd7 . e1g1 e1c1 e8c8 e8g8") +
           "undo 2\n",
       {"Illegal move (ambiguous move): e1g1", "Illegal move (ambiguous move): e8c8"},
       {"Undoing move 1...  0-0  ", "Undoing move 1. e1-c1 "}},
      // With Black to move (a2a3 first, as xboard does), Black castles first.
      {"force\n" + WordLines("a2a3 edit # Ke1 Rh1 c Ke8 Ra8 . e8c8 e1g1") + "undo 2\n",
       {},
       {"Undoing move 2. e1-g1 ", "Undoing move 1... 0-0-0 "}},
  });
}

// A piece line for an occupied square names the piece text; lines with a lower-case piece
// letter, a square off the board or no square are ignored without a message.
TEST(EditMode, OccupiedSquareIsRefusedAndOtherLinesIgnored) {
  CheckSessions({
      {"force\n" + WordLines("edit # Ke1 Pe2 Pe2 ke1 Ki1 Pa9 K Xe4 c Ke8 Pe2 . e2e3 e8d8") +
           "undo 2\n",
       {"ERROR: wrong square in piece 'WPe2'", "ERROR: wrong square in piece 'BPe2'"},
       {"Undoing move 1... e8-d8 ", "Undoing move 1. e2-e3 "}},
  });
}

// The end of input inside edit mode ends edit mode and then the session.
TEST(EditMode, EndOfInputEndsEditMode) {
  std::string out = RunSession("edit\n#\nKe1\nc\nKe8\n");
  EXPECT_TRUE(EndsWithExitCounters(out)) << out;
  EXPECT_FALSE(Contains(out, "ERROR")) << out;
}

// A colour holds at most 16 pieces: the seventeenth is refused with a message, and the 16
// placed before it stay and move.
TEST(EditMode, SeventeenthPieceOfAColourIsRefused) {
  const std::string white = "Ke1 Qd1 Ra1 Rh1 Bc1 Bf1 Nb1 Ng1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 Pg2 Ph2";
  const std::string black = "Ke8 Qd8 Ra8 Rh8 Bc8 Bf8 Nb8 Ng8 Pa7 Pb7 Pc7 Pd7 Pe7 Pf7 Pg7 Ph7";
  CheckSessions({
      {"force\n" + WordLines("edit # " + white + " Ne4 c " + black + " Ne5 . g1f3 e7e5 e2e4 g8f6") +
           "undo 4\n",
       {"ERROR: White already has 16 pieces, e4 not placed",
        "ERROR: Black already has 16 pieces, e5 not placed"},
       {"Undoing move 2... g8-f6 ", "Undoing move 2. e2-e4 ", "Undoing move 1... e7-e5 ",
        "Undoing move 1. g1-f3 "}},
  });
}

// Each undo names the move taken back as "Undoing move N." with two more dots for a Black
// move, followed by its seven-character text.
TEST(Undo, NamesEachMoveTakenBack) {
  CheckSessions({
      {"force\n" + WordLines("e2e4 e7e5 undo undo undo"),
       {"ERROR: no moves to take back"},
       {"Undoing move 1... e7-e5 ", "Undoing move 1. e2-e4 "}},
      {"undo\n", {"ERROR: no moves to take back"}, {}},
  });
}

// After e2e4 e7e5 g1f3, "undo N" takes back N plies (at most all of them, nothing for N <= 0,
// however large N is); a single undo follows to show what is left.
TEST(Undo, CountIsLimitedToTheMovesPlayed) {
  const std::string game = "force\ne2e4\ne7e5\ng1f3\n";
  const std::string f3 = "Undoing move 2. g1-f3 ", e5 = "Undoing move 1... e7-e5 ",
                    e4 = "Undoing move 1. e2-e4 ";
  CheckSessions({
      {game + "undo 5\nundo\n", {"ERROR: no moves to take back"}, {f3, e5, e4}},
      {game + "undo 2\nundo\n", {}, {f3, e5, e4}},
      {game + "undo\nundo\n", {}, {f3, e5}},
      {game + "undo 0\nundo\n", {}, {f3}},
      {game + "undo -2\nundo\n", {}, {f3}},
      {game + "undo 65538\nundo\n", {"ERROR: no moves to take back"}, {f3, e5, e4}},
      {game + "undo 65536\nundo\n", {"ERROR: no moves to take back"}, {f3, e5, e4}},
      {game + "undo 4294967297\nundo\n", {"ERROR: no moves to take back"}, {f3, e5, e4}},
      {game + "undo -4294967295\nundo\n", {}, {f3}},
      {game + "undo x\nundo\n", {"Error (bad number): undo x"}, {f3}},
  });
}

// Taking back the engine's move outside force mode leaves it to move, so it searches and moves
// again at once; the text taken back names the move the move line gave in coordinates.
TEST(Undo, EngineMovesAgainAfterItsMoveIsTakenBack) {
  std::string out = RunSession("sd 1\ne2e4\nundo\n");
  std::vector<std::string> moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 2u) << out;
  std::vector<std::string> undone = LinesStartingWith(out, "Undoing");
  ASSERT_EQ(undone.size(), 1u) << out;
  EXPECT_EQ(undone[0].substr(0, 17), "Undoing move 1...");
  EXPECT_EQ(CoordinatesOfText(undone[0].substr(17)), moves[0].substr(5)) << out;
}

// "remove" prints what "undo 2" prints and leaves the engine's colour and mode alone: in force
// mode nothing moves by itself; playing Black, the engine waits for White's next move.
TEST(Undo, RemoveTakesBackTwoPliesAndKeepsTheMode) {
  const std::string game = "force\n" + WordLines("e2e4 e7e5 g1f3 b8c6");
  std::string removed = RunSession(game + "remove\ng1f3\nping 1\n");
  EXPECT_EQ(LinesStartingWith(removed, "Undoing"),
            (std::vector<std::string>{"Undoing move 2... b8-c6 ", "Undoing move 2. g1-f3 "}));
  EXPECT_EQ(removed, RunSession(game + "undo 2\ng1f3\nping 1\n"));
  EXPECT_TRUE(LinesStartingWith(removed, "move ").empty()) << removed;

  std::string out = RunSession("sd 1\ne2e4\nremove\nping 1\nd2d4\nping 2\n");
  std::vector<std::string> moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 2u) << out;
  std::vector<std::string> undone = LinesStartingWith(out, "Undoing");
  ASSERT_EQ(undone.size(), 2u) << out;
  EXPECT_EQ(CoordinatesOfText(undone[0].substr(17)), moves[0].substr(5)) << out;
  EXPECT_EQ(undone[1], "Undoing move 1. e2-e4 ");
  // No move between the take-back and the first pong; the reply to d2d4 comes before the second.
  size_t removedAt = out.find("Undoing move 1. e2-e4 "), pong1 = out.find("pong 1\n");
  EXPECT_EQ(out.find("\nmove ", removedAt), out.rfind("\nmove ")) << out;
  EXPECT_LT(pong1, out.rfind("\nmove ")) << out;
  EXPECT_LT(out.rfind("\nmove "), out.find("pong 2\n")) << out;
  EXPECT_TRUE(LinesStartingWithAny(out, {"Error", "Illegal move"}).empty()) << out;
}

// "white" and "black" put a side on move without a move; undo still takes the move back from
// the colour that made it, so the same move can be made again.
TEST(Undo, TakesBackTheMoverAfterTheSideToMoveWasSet) {
  CheckSessions({
      {"force\n" + WordLines("e2e4 white undo e2e4 black undo e2e4 e7e5 black undo e7e5") +
           "undo 2\n",
       {},
       {"Undoing move 1. e2-e4 ", "Undoing move 1. e2-e4 ", "Undoing move 1... e7-e5 ",
        "Undoing move 1... e7-e5 ", "Undoing move 1. e2-e4 "}},
  });
}
