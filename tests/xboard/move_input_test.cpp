// Move input through the protocol: the opponent's words are matched against the legal moves,
// castling and promotion words select the right move, and refused words are answered as
// illegal moves and change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "move_words.h"
#include "support.h"

// The engine's reply goes out in coordinates; undo names it by its move text.
TEST(MoveInput, OpponentMoveIsPlayedAndTheEngineReplies) {
  for (const char *word : {"e2e4", "e2-e4"}) {
    std::string out = RunSession(std::string("sd 1\n") + word + "\nundo 2\n");
    std::vector<std::string> moves = LinesStartingWith(out, "move ");
    ASSERT_EQ(moves.size(), 1u) << word << "\n" << out;
    std::vector<std::string> undone = LinesStartingWith(out, "Undoing");
    ASSERT_EQ(undone.size(), 2u) << word << "\n" << out;
    EXPECT_EQ(undone[0].substr(0, 17), "Undoing move 1...") << word;
    EXPECT_EQ(undone[0].size(), 24u) << undone[0];
    EXPECT_EQ(CoordinatesOfText(undone[0].substr(17)), moves[0].substr(5)) << word;
    EXPECT_EQ(undone[1], "Undoing move 1. e2-e4 ") << word;
    EXPECT_TRUE(LinesStartingWithAny(out, {"Error", "Illegal"}).empty()) << word << "\n" << out;
  }
}

// A refused word is answered with "Illegal move (reason): " and the word as it came, and
// leaves the position and the move count alone: an unknown word is still dropped silently (as
// before the first move), there is nothing to undo, and e2e4 still works.
TEST(MoveInput, RefusedWordChangesNothing) {
  struct Case {
    const char *word;
    const char *error;
  };
  static const Case cases[] = {
      {"e2e5", "Illegal move (ambiguous move): e2e5"},
      {"Nf3", "Illegal move (ambiguous move): Nf3"},
      {"e7e5", "Illegal move (ambiguous move): e7e5"},  // Black's move with White to move
      {"e1e2", "Illegal move (ambiguous move): e1e2"},  // onto an own piece
      {"e2-e5", "Illegal move (ambiguous move): e2-e5"},
  };
  for (const Case &c : cases) {
    std::string out = RunSession(std::string("sd 1\n") + c.word + "\nhello\nundo\ne2e4\n");
    EXPECT_EQ(LinesStartingWithAny(out, {"Error", "Illegal"}), std::vector<std::string>{c.error})
        << c.word;
    EXPECT_EQ(LinesStartingWith(out, "ERROR"),
              std::vector<std::string>{"ERROR: no moves to take back"})
        << c.word;
    EXPECT_EQ(LinesStartingWith(out, "move ").size(), 1u) << c.word << "\n" << out;
  }
  // A position that cannot be played from (two White kings) refuses every word with its reason.
  std::string out = RunSession("force\n" + EditLines("Ke1 Kc1", "Ke8") + "e1e2\nping 1\n");
  EXPECT_EQ(LinesStartingWithAny(out, {"Error", "Illegal"}),
            std::vector<std::string>{"Illegal move (illegal position): e1e2"})
      << out;
  EXPECT_TRUE(Contains(out, "\npong 1\n")) << out;
}

// Each game initialisation forgives one empty move word; the next one is an error.
TEST(MoveInput, EmptyWordIsIgnoredOnceAfterNew) {
  std::string out = RunSession(" \n \n\t\nnew\n \n");
  EXPECT_EQ(LinesStartingWith(out, "Error"),
            (std::vector<std::string>{"Error: (move required)", "Error: (move required)"}))
      << out;
}

TEST(MoveInput, A2a3IsAnOrdinaryMoveAlsoAsTheFirstOne) {
  // The opponent may open with a2-a3: the engine (Black) plays it and replies.
  std::string out = RunSession("sd 1\na2a3\nforce\nundo\nundo\n");
  EXPECT_EQ(LinesStartingWith(out, "move ").size(), 1u) << out;
  std::vector<std::string> undone = LinesStartingWith(out, "Undoing");
  ASSERT_EQ(undone.size(), 2u) << out;
  EXPECT_EQ(undone[1], "Undoing move 1. a2-a3 ");
  EXPECT_TRUE(LinesStartingWith(out, "Error").empty()) << out;
}

TEST(MoveInput, EditAfterA2a3SetsUpAPositionWithBlackToMove) {
  // The interface's way to set up a position with Black to move: a2a3 in force mode, then the
  // board. A search then plays for Black: here the only Black piece that can move is the rook.
  std::string out = RunSession("force\na2a3\nedit\n#\nKe1\nc\nKa8\nRh7\n.\nsd 1\ngo\n");
  std::vector<std::string> moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 1u) << out;
  EXPECT_TRUE(moves[0].compare(0, 7, "move a8") == 0 || moves[0].compare(0, 7, "move h7") == 0)
      << moves[0];
  EXPECT_TRUE(LinesStartingWithAny(out, {"Error", "Illegal"}).empty()) << out;
}

struct InputCase {
  std::string input;                // after "xboard" and "new"
  std::vector<std::string> errors;  // every line starting "Error" or "Illegal", in order
  std::vector<std::string> undone;  // every "Undoing" line, in order
};

static void CheckInputCases(const std::vector<InputCase> &cases) {
  for (const InputCase &c : cases) {
    std::string out = RunSession(c.input);
    EXPECT_EQ(LinesStartingWithAny(out, {"Error", "Illegal"}), c.errors) << c.input;
    EXPECT_EQ(LinesStartingWith(out, "Undoing"), c.undone) << c.input;
  }
}

// In force mode White's castling is the opponent's (" e1-g1 "), Black's the engine's own
// ("  0-0  "). Only the side to move's king move from its own square becomes a castling word,
// and "0-0" never selects long castling.
TEST(MoveInput, CastlingWordsSelectTheCastlingOfTheSideToMove) {
  const std::string whiteReady = "force\n" + WordLines("e2e4 e7e5 g1f3 b8c6 f1c4 g8f6");
  const std::string blackShortReady = "force\n" + WordLines("e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 d2d3");
  const std::string blackLongReady =
      "force\n" + WordLines("d2d4 d7d5 c2c4 b8c6 b1c3 c8f5 g1f3 d8d7 e2e3");
  const std::string rookOnE8 = "force\n" + EditLines("Ka1", "Ka8 Re8") + "a1b1\n";
  CheckInputCases({
      {whiteReady + "e1g1\nundo\n", {}, {"Undoing move 4. e1-g1 "}},
      {blackShortReady + "e8g8\nundo\n", {}, {"Undoing move 4...  0-0  "}},
      {blackLongReady + "e8c8\nundo\n", {}, {"Undoing move 5... 0-0-0 "}},
      {blackLongReady + "e8g8\nundo\n",
       {"Illegal move (ambiguous move): e8g8"},
       {"Undoing move 5. e2-e3 "}},
      {blackShortReady + "e1g1\nundo\n",
       {"Illegal move (ambiguous move): e1g1"},
       {"Undoing move 4. d2-d3 "}},
      {rookOnE8 + "e8g8\nundo\n", {}, {"Undoing move 1... e8-g8 "}},
  });
}

// The engine plays Black outside force mode and White castles against it.
TEST(MoveInput, OpponentCastlesAgainstTheEngine) {
  std::string out =
      RunSession("force\n" + WordLines("e2e4 e7e5 g1f3 b8c6 f1c4") + "sd 1\ngo\ne1g1\nundo 2\n");
  std::vector<std::string> moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 2u) << out;
  std::vector<std::string> undone = LinesStartingWith(out, "Undoing");
  ASSERT_EQ(undone.size(), 2u) << out;
  EXPECT_EQ(undone[0].substr(0, 17), "Undoing move 4...");
  EXPECT_EQ(CoordinatesOfText(undone[0].substr(17)), moves[1].substr(5)) << out;
  EXPECT_EQ(undone[1], "Undoing move 4. e1-g1 ");
  EXPECT_TRUE(LinesStartingWithAny(out, {"Error", "Illegal"}).empty()) << out;
}

// A promotion letter (either case) selects the piece, no letter gives a queen. The promoted
// piece then makes a move only it can make, and a move it cannot make is refused. White's
// promotions are the opponent's; Black's are entered in force mode, with the engine's own side
// to move.
TEST(MoveInput, PromotionLetterSelectsThePiece) {
  struct Case {
    bool black;
    const char *word, *text;      // the promotion and its move text
    const char *bad;              // a move the promoted piece cannot make
    const char *good, *goodText;  // one it can make
  };
  static const Case cases[] = {
      {false, "e7e8", " e7-e8q", "e8f6", "e8a4", " e8-a4 "},
      {false, "e7e8q", " e7-e8q", "e8f6", "e8e1", " e8-e1 "},
      {false, "e7e8n", " e7-e8n", "e8e1", "e8f6", " e8-f6 "},
      {false, "e7e8N", " e7-e8n", "e8a4", "e8d6", " e8-d6 "},
      {false, "e7e8r", " e7-e8r", "e8a4", "e8e1", " e8-e1 "},
      {false, "e7e8B", " e7-e8b", "e8e1", "e8a4", " e8-a4 "},
      {true, "d2d1", " d2-d1q", "d1c3", "d1h5", " d1-h5 "},
      {true, "d2d1n", " d2-d1n", "d1d8", "d1c3", " d1-c3 "},
      {true, "d2d1R", " d2-d1r", "d1h5", "d1d8", " d1-d8 "},
  };
  const std::string white = "force\n" + EditLines("Ka1 Pe7", "Kh3");
  const std::string black = "force\n" + EditLines("Ka1", "Kh8 Pd2") + "a1b1\n";
  for (const Case &c : cases) {
    std::string reply = c.black ? "b1a2" : "h3h2";
    std::string input = (c.black ? black : white) + c.word + "\n" + reply + "\n" + c.bad + "\n" +
                        c.good + "\nundo 3\n";
    std::vector<std::string> undone =
        c.black ? std::vector<std::string>{std::string("Undoing move 2...") + c.goodText,
                                           "Undoing move 2. b1-a2 ",
                                           std::string("Undoing move 1...") + c.text}
                : std::vector<std::string>{std::string("Undoing move 2.") + c.goodText,
                                           "Undoing move 1... h3-h2 ",
                                           std::string("Undoing move 1.") + c.text};
    CheckInputCases({{input, {std::string("Illegal move (ambiguous move): ") + c.bad}, undone}});
  }
}

// Outside force mode the engine (Black) replies to the knight promotion.
TEST(MoveInput, OpponentPromotionAgainstTheEngine) {
  std::string out = RunSession(EditLines("Ka1 Pe7", "Kh3") + "sd 1\ne7e8n\nundo 2\n");
  std::vector<std::string> moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 1u) << out;
  std::vector<std::string> undone = LinesStartingWith(out, "Undoing");
  ASSERT_EQ(undone.size(), 2u) << out;
  EXPECT_EQ(CoordinatesOfText(undone[0].substr(17)), moves[0].substr(5)) << out;
  EXPECT_EQ(undone[1], "Undoing move 1. e7-e8n");
}
