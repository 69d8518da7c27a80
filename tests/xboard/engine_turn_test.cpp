// The engine's turn: the endgame notice, the move line, the results of mate and stalemate,
// resigning, the insufficient-material claim, the move-now request, the chess-server whisper,
// depth 0, the hint, and the draw-offer schedule.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move_text.h"
#include "classic/search.h"
#include "engine/game.h"
#include "move_words.h"
#include "settings/settings.h"
#include "support.h"
#include "xboard/xboard.h"

// A thinking line: depth, score and the moves of its first row (a mark of a move found by the
// quiescence search left out).
struct ThinkingLine {
  int depth, score;
  std::vector<std::string> path;
};

static std::vector<ThinkingLine> ThinkingLines(const std::string &out) {
  std::vector<ThinkingLine> found;
  for (const std::string &line : SplitLines(out)) {
    int depth, score, centiseconds, at;
    unsigned long nodes;
    if (sscanf(line.c_str(), "%d %d %d %lu%n", &depth, &score, &centiseconds, &nodes, &at) != 4)
      continue;
    ThinkingLine t = {depth, score, {}};
    char word[32];
    for (int used; sscanf(line.c_str() + at, "%31s%n", word, &used) == 1; at += used)
      if (std::string(word) != ".") t.path.push_back(word);
    if (!t.path.empty()) found.push_back(t);
  }
  return found;
}

static const char *const endgameNotice =
    "_______________________________________\n"
    "\n[morVala] endgame reached\n"
    "[morvala] activating endgame evaluation\n"
    "_______________________________________\n";

// The notice comes when White's or Black's material sum (king 3200 included) is 5000 or less.
TEST(EngineTurn, EndgameNoticeWhenASideHasAtMost5000) {
  struct Case {
    const char *ini, *white, *black;
    bool notice;
  };
  static const Case cases[] = {
      {"", "Kg1 Qd1 Ra1", "Kg8 Qd8 Ra8 Ph7", true},                // White 5000
      {"", "Kg1 Qd1 Ra1 Ph2", "Kg8 Qd8 Ra8", true},                // Black 5000
      {"", "Kg1 Qd1 Bc1 Nb1", "Kg8 Qd8 Bc8 Nb8", false},           // 5200 each
      {"*rook_value 601\n", "Kg1 Qd1 Ra1", "Kg8 Qd8 Ra8", false},  // 5001 each
      {"*rook_value 600\n", "Kg1 Qd1 Ra1", "Kg8 Qd8 Ra8", true},   // 5000 each
  };
  for (const Case &c : cases) {
    std::string out = RunSession(EditLines(c.white, c.black) + "sd 1\ngo\n", c.ini);
    std::string where = std::string(c.ini) + c.white + " / " + c.black;
    EXPECT_EQ(Contains(out, endgameNotice), c.notice) << where << "\n" << out;
    EXPECT_EQ(LinesStartingWith(out, "[morVala] endgame reached").size(), c.notice ? 1u : 0u)
        << where;
    EXPECT_EQ(LinesStartingWith(out, "move ").size(), 1u) << where;
  }
}

// Once announced, the endgame stays: neither later turns nor a new game repeat the notice.
TEST(EngineTurn, EndgameNoticeAppearsOncePerProcess) {
  std::string out = RunSession(EditLines("Kg1 Qd1 Ra1", "Kg8 Qd8 Ra8 Ph7") + "sd 1\ngo\ngo\nnew\n" +
                               EditLines("Ka1 Pd2", "Kh8") + "sd 1\ngo\n");
  EXPECT_EQ(LinesStartingWith(out, "move ").size(), 3u) << out;
  EXPECT_EQ(LinesStartingWith(out, "[morVala] endgame reached").size(), 1u) << out;
  EXPECT_TRUE(Contains(out, endgameNotice)) << out;
}

// The engine's move goes out as "move " and its coordinates: castling as the king's two-square
// step, the promoted piece's letter last. Undo names the move by its seven-character text.
TEST(EngineTurn, MoveLineGivesTheMoveInCoordinates) {
  struct Case {
    const char *ini;
    std::string input;
    const char *line, *undone;
  };
  const std::string blackShortReady = "force\n" + WordLines("e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 d2d3");
  const std::string blackLongReady =
      "force\n" + WordLines("d2d4 d7d5 c2c4 b8c6 b1c3 c8f5 g1f3 d8d7 e2e3");
  const Case cases[] = {
      // The only legal move blocks the check.
      {"", EditLines("Kh7 Pe2", "Bb1 Ra8 Rg1 Nf7 Ka3") + "sd 1\ngo\n", "move e2e4",
       "Undoing move 1. e2-e4 "},
      // The only legal move takes the checking queen.
      {"", EditLines("Kh1", "Ka8 Qg2") + "sd 1\ngo\n", "move h1g2", "Undoing move 1. h1xg2 "},
      // A large castling bonus makes castling the best move, for White and for Black.
      {"*castling_incentive 2000\n", "force\ne2e4\ne7e5\ng1f3\nb8c6\nf1c4\ng8f6\nsd 1\ngo\n",
       "move e1g1", "Undoing move 4.  0-0  "},
      {"*castling_incentive 2000\n", blackShortReady + "sd 1\ngo\n", "move e8g8",
       "Undoing move 4...  0-0  "},
      {"*castling_incentive 2000\n", blackLongReady + "sd 1\ngo\n", "move e8c8",
       "Undoing move 5... 0-0-0 "},
      {"", EditLines("Ka1 Pe7", "Kh3") + "sd 1\ngo\n", "move e7e8q", "Undoing move 1. e7-e8q"},
      // The knight promotes with check and forks king and queen.
      {"", EditLines("Ka1 Pe7", "Kg7 Qc7") + "sd 1\ngo\n", "move e7e8n", "Undoing move 1. e7-e8n"},
  };
  for (const Case &c : cases) {
    std::string out = RunSession(c.input + "force\nundo\n", c.ini);
    EXPECT_EQ(LinesStartingWith(out, "move "), std::vector<std::string>{c.line}) << c.input << out;
    EXPECT_EQ(LinesStartingWith(out, "Undoing"), std::vector<std::string>{c.undone}) << c.input;
  }
}

// With the engine to move and no move: a mate is announced with the winner's result, a
// stalemate as a draw, and the engine then waits in force mode (the next words are entered for
// either side, and no move comes).
TEST(EngineTurn, MateAndStalemateGiveTheResult) {
  struct Case {
    std::string input;
    const char *lines;
  };
  const Case cases[] = {
      {EditLines("Kh1", "Kf3 Qg2") + "go\n", "\n[Morvala] Mate\n0-1 {Black mates}\n"},
      {"force\na2a3\n" + EditLines("Kf6 Qg7", "Kh8") + "go\n",
       "\n[Morvala] Mate\n1-0 {White mates}\n"},
      {EditLines("Ka1", "Ka3 Qb3") + "go\n", "\n[Morvala] Stalemate\n1/2-1/2 {Stalemate}\n"},
  };
  for (const Case &c : cases) {
    std::string out = RunSession(c.input + "ping 1\n");
    EXPECT_TRUE(Contains(out, std::string(c.lines) + "pong 1\n")) << c.input << out;
    EXPECT_TRUE(LinesStartingWith(out, "move ").empty()) << out;
    EXPECT_FALSE(Contains(out, "computer mates")) << out;
    EXPECT_FALSE(Contains(out, "game is a draw")) << out;
  }
}

// A set-up king in check by three pieces is an impossible position, in a game and in analysis:
// the engine says so, announces no mate and no result, plays no move, and refuses moves from it.
TEST(EngineTurn, ThreeCheckersAreAnIllegalPositionNotAMate) {
  const std::string position = EditLines("Ke1", "Ke8 Re5 Bb4 Nd3");  // White to move
  const std::string refused =
      "Error (illegal position): the side to move is in check by more than two pieces";
  for (const std::string &start : {std::string("go\n"), std::string("analyze\n")}) {
    std::string out = RunSession("force\n" + position + start + "ping 1\ne1d2\nping 2\n");
    EXPECT_EQ(LinesStartingWithAny(out, {"Error", "Illegal", "ERROR"}),
              (std::vector<std::string>{refused, "Illegal move (illegal position): e1d2"}))
        << start << out;
    EXPECT_TRUE(Contains(out, refused + "\npong 1\n")) << start << out;
    EXPECT_FALSE(Contains(out, "Mate")) << start << out;
    EXPECT_FALSE(Contains(out, "mates")) << start << out;
    EXPECT_TRUE(LinesStartingWith(out, "move ").empty()) << start << out;
    EXPECT_TRUE(Contains(out, "\npong 2\n")) << start << out;
  }
}

// Engine (Black) far behind: each hopeless score (below minus the resign score) is reported;
// at the third in a row the engine resigns instead of moving, and the session ends. With a
// resign count of 2 the run restarts after two reports, so it never reaches three.
TEST(EngineTurn, ResignsAfterThreeHopelessScores) {
  struct Case {
    const char *ini;
    size_t reports;
    bool resigns;
  };
  static const Case cases[] = {
      {"*use_resign 1\n", 3, true},
      {"*use_resign 1\n*resign_count 5\n", 3, true},
      {"*use_resign 1\n*resign_count 2\n", 3, false},
      {"*use_resign 1\n*resign_score 300\n", 0, false},  // resign below -3000
      {"", 0, false},
  };
  const std::string input =
      EditLines("Ka1 Qd1 Rc1 Pa2 Pb2 Pc2", "Kh8") + "sd 1\nb2b3\nc2c3\nb3b4\nc3c4\nping 9\n";
  for (const Case &c : cases) {
    std::string out = RunSession(input, c.ini);
    std::vector<std::string> reports = LinesStartingWith(out, "[morvala] score is ");
    ASSERT_EQ(reports.size(), c.reports) << c.ini << out;
    for (const std::string &r : reports) {
      int score = 0, bound = 0;
      ASSERT_EQ(sscanf(r.c_str(), "[morvala] score is %d | resign score is -%d", &score, &bound), 2)
          << r;
      EXPECT_EQ(bound, 900) << r;
      EXPECT_LT(score, -900) << r;
    }
    std::vector<std::string> moves = LinesStartingWith(out, "move ");
    if (c.resigns) {
      EXPECT_EQ(moves.size(), 2u) << c.ini << out;
      EXPECT_TRUE(Contains(out, reports.back() + "\nresign\nAllocated move lists: 0\n"))
          << c.ini << out;
      EXPECT_TRUE(EndsWithExitCounters(out)) << c.ini;
      EXPECT_FALSE(Contains(out, "pong 9")) << c.ini;
    } else {
      EXPECT_EQ(moves.size(), 4u) << c.ini << out;
      EXPECT_TRUE(LinesStartingWith(out, "resign").empty()) << c.ini << out;
      EXPECT_TRUE(Contains(out, "pong 9")) << c.ini;
    }
  }
}

// With the setting on, a lone minor piece or bare kings in the endgame make the engine claim
// the draw instead of moving; it then waits in force mode for the interface, and a new game
// starts without the claim.
TEST(EngineTurn, ClaimsDrawWithInsufficientMaterial) {
  struct Case {
    const char *ini, *white, *black;
    bool claim;
  };
  static const Case cases[] = {
      {"*use_insuf_draw 1\n", "Ka1 Bc1", "Kh8", true},
      {"*use_insuf_draw 1\n", "Ka1 Nc1", "Kh8", true},
      {"*use_insuf_draw 1\n", "Ka1", "Kh8 Bf8", true},
      {"*use_insuf_draw 1\n", "Ka1", "Kh8", true},
      {"*use_insuf_draw 1\n", "Ka1 Pd2", "Kh8", false},
      {"*use_insuf_draw 1\n", "Ka1 Rc1", "Kh8", false},
      {"*use_insuf_draw 1\n", "Ka1 Nc1 Nd1", "Kh8", false},
      {"", "Ka1 Bc1", "Kh8", false},
  };
  for (const Case &c : cases) {
    std::string out = RunSession(EditLines(c.white, c.black) + "sd 1\na1a2\nping 4\n", c.ini);
    std::string where = std::string(c.ini) + c.white + " / " + c.black;
    if (c.claim) {
      EXPECT_TRUE(Contains(out,
                           "\n[Morvala] claiming draw (insufficiant material)\n"
                           "1/2-1/2 {Insufficient material}\npong 4\n"))
          << where << "\n"
          << out;
      EXPECT_TRUE(LinesStartingWith(out, "move ").empty()) << where;
      EXPECT_FALSE(Contains(out, "game is a draw")) << where;
    } else {
      EXPECT_FALSE(Contains(out, "claiming draw")) << where << "\n" << out;
      EXPECT_EQ(LinesStartingWith(out, "move ").size(), 1u) << where;
      EXPECT_TRUE(Contains(out, "pong 4")) << where;
    }
  }
  // After the claim the engine is in force mode: Black's move is entered without a reply. The
  // next game's first turn brings a move, not the claim again.
  std::string out = RunSession(EditLines("Ka1 Bc1", "Kh8") + "sd 1\na1a2\nh8g8\nundo\nnew\ne2e4\n",
                               "*use_insuf_draw 1\n");
  EXPECT_EQ(CountLinesStartingWith(out, "[Morvala] claiming draw"), 1) << out;
  EXPECT_EQ(LinesStartingWith(out, "Undoing"),
            std::vector<std::string>{"Undoing move 1... h8-g8 "});
  EXPECT_EQ(LinesStartingWith(out, "move ").size(), 1u) << out;
  EXPECT_TRUE(EndsWithExitCounters(out)) << out;
}

// "?" before a search stops it at once: a single depth-1 line with score 0, and the move
// played is the first ordered root move, the one a normal search shows first at depth 1.
TEST(EngineTurn, MoveNowPlaysTheFirstOrderedRootMove) {
  std::string normal = RunSession("sd 1\ne2e4\n");
  std::vector<ThinkingLine> lines = ThinkingLines(normal);
  ASSERT_FALSE(lines.empty()) << normal;
  std::string first = lines[0].path[0];

  std::string out = RunSession("sd 3\n?\ne2e4\n");
  lines = ThinkingLines(out);
  ASSERT_EQ(lines.size(), 1u) << out;
  EXPECT_EQ(lines[0].depth, 1);
  EXPECT_EQ(lines[0].score, 0);
  EXPECT_EQ(lines[0].path[0], first);
  EXPECT_EQ(LinesStartingWith(out, "move "),
            std::vector<std::string>{"move " + CoordinatesOfText(first)})
      << out;
}

// On a chess server every move line is followed by the whisper of the same move in its
// seven-character text.
TEST(EngineTurn, IcsModeWhispersEveryMove) {
  std::string out = RunSession("ics chess.example.org\nsd 1\ne2e4\ng1f3\n");
  std::vector<std::string> lines = SplitLines(out);
  const std::string whisper = "tellics whisper kibitz ";
  int moves = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].compare(0, 5, "move ") != 0) continue;
    moves++;
    ASSERT_LT(i + 1, lines.size());
    ASSERT_EQ(lines[i + 1].size(), whisper.size() + 7) << lines[i + 1];
    EXPECT_EQ(lines[i + 1].substr(0, whisper.size()), whisper);
    EXPECT_EQ(CoordinatesOfText(lines[i + 1].substr(whisper.size())), lines[i].substr(5));
  }
  EXPECT_EQ(moves, 2) << out;
}

// "sd 0" is a depth of one ply: the engine answers each move with a move of its own, and undo
// takes back its reply and the move before it.
TEST(EngineTurn, DepthZeroSearchesOnePlyAndTheEngineReplies) {
  std::string out = RunSession("sd 0\ne2e4\nundo 2\nping 3\n");
  std::vector<std::string> moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 1u) << out;
  std::vector<std::string> undone = LinesStartingWith(out, "Undoing");
  ASSERT_EQ(undone.size(), 2u) << out;
  EXPECT_EQ(undone[0].rfind("Undoing move 1... ", 0), 0u) << out;
  EXPECT_EQ(undone[1], "Undoing move 1. e2-e4 ") << out;
  EXPECT_TRUE(LinesStartingWith(out, "Error").empty()) << out;
  EXPECT_TRUE(Contains(out, "\npong 3\n")) << out;
}

// "hint" names, in coordinates, the reply that the principal path of the engine's last search
// expects, while the position is the one that search left; "bk" answers that there is no book.
TEST(EngineTurn, HintIsTheReplyTheLastPathExpects) {
  const std::string inputs[] = {
      // The only legal move e2e4 blocks the check, and the bishop takes the pawn.
      EditLines("Kh7 Pe2", "Bb1 Ra8 Rg1 Nf7 Ka3") + "sd 3\ngo\nhint\n",
      "sd 4\ngo\nhint\n",
  };
  for (const std::string &input : inputs) {
    std::string out = RunSession(input);
    std::vector<ThinkingLine> thinking = ThinkingLines(out);
    ASSERT_FALSE(thinking.empty()) << out;
    const std::vector<std::string> &path = thinking.back().path;
    ASSERT_GE(path.size(), 2u) << out;
    EXPECT_EQ(LinesStartingWith(out, "move "),
              std::vector<std::string>{"move " + CoordinatesOfText(path[0])});
    EXPECT_EQ(LinesStartingWith(out, "Hint"),
              std::vector<std::string>{"Hint: " + CoordinatesOfText(path[1])})
        << out;
  }
  // No hint before a search, after a path of one move, or once the position has changed.
  for (const char *input : {"hint\n", "sd 1\ne2e4\nhint\n", "sd 4\ngo\nforce\nundo\nhint\n"})
    EXPECT_TRUE(LinesStartingWith(RunSession(input), "Hint").empty()) << input;
  EXPECT_TRUE(Contains(RunSession("bk\nping 1\n"), " bytes\n no book\n\npong 1\n"));
}

// The turn in process, so that the move count and the score can be chosen: a negative depth
// limit runs no iteration and leaves the score as set, and the first ordered move is played.
class EngineTurnPolicy : public testing::Test {
 protected:
  void TearDown() override {
    ResetShellState();
    ResetSettings();
  }
};

// An offer goes out from move count 240 on when the score is not above 0, or whenever one is
// pending; after an offer one stays pending, except at move counts 300, 320, 340, 360 and 380.
TEST_F(EngineTurnPolicy, DrawOffersFollowMoveCountAndScore) {
  struct Case {
    int count, score, pendingBefore, use, ics;
    bool offer;
    int pendingAfter;
  };
  static const Case cases[] = {
      {240, 0, 0, 1, 0, true, 1},     {240, 1, 0, 1, 0, false, 0},  {239, 0, 0, 1, 0, false, 0},
      {239, 900, 1, 1, 0, true, 1},   {241, -50, 0, 1, 0, true, 1}, {242, 500, 1, 1, 0, true, 1},
      {300, 0, 0, 1, 0, true, 0},     {300, 700, 1, 1, 0, true, 0}, {320, 0, 1, 1, 0, true, 0},
      {340, 0, 1, 1, 0, true, 0},     {360, 0, 1, 1, 0, true, 0},   {380, -9, 1, 1, 0, true, 0},
      {301, 5, 1, 1, 0, true, 1},     {302, 5, 0, 1, 0, false, 0},  {400, -1, 0, 1, 0, true, 1},
      {100, -500, 0, 1, 0, false, 0}, {240, 0, 1, 0, 0, false, 1},  {240, 0, 0, 0, 0, false, 0},
      {250, -3, 0, 1, 1, true, 1},
  };
  for (const Case &c : cases) {
    InitEngineForTests();
    useResign = 0;
    insufficientMaterial = 0;
    showMaterialDif = 0;
    moveNowFlag = 0;
    maxDepth = -1;
    useDrawOffer = c.use;
    icsMode = c.ics;
    moveCount = c.count;
    lastScore = (int16_t)c.score;
    drawOfferPending = c.pendingBefore;
    testing::internal::CaptureStdout();
    TurnResult result = EngineTurn();
    std::string out = testing::internal::GetCapturedStdout();
    std::string where = "count " + std::to_string(c.count) + " score " + std::to_string(c.score) +
                        " pending " + std::to_string(c.pendingBefore) + " use " +
                        std::to_string(c.use) + " ics " + std::to_string(c.ics);
    ASSERT_EQ(result, TURN_CONTINUE) << where;
    ASSERT_EQ(lastScore, c.score) << where << ": the search changed the score";
    EXPECT_EQ(LinesStartingWith(out, "move ").size(), 1u) << where << "\n" << out;
    EXPECT_EQ(moveCount, c.count + 1) << where;
    EXPECT_EQ(Contains(out, "\noffer draw\n"), c.offer) << where << "\n" << out;
    if (c.offer) {
      const char *offer =
          c.ics ? "\noffer draw\ntellics say offer draw\nmove " : "\noffer draw\nmove ";
      EXPECT_TRUE(Contains(out, offer)) << where << "\n" << out;
    }
    EXPECT_EQ(drawOfferPending, c.pendingAfter) << where;
  }
}
