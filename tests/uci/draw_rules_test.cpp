// The draw rules as a GUI sees them, in both styles over UCI: repetitions of positions that
// stood before the root, the fifty-move count that starts from the FEN's clock, a mate on the
// move that reaches the hundredth ply, and table entries stored far from that limit.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

const int waitMs = 120000;  // milliseconds for each search to end

// A position searched to a depth in each style (0: not in that style), after a search of the
// position line `before` to the same depth ("" for none), with the regular expression the last
// score line must match and the move it must play (null for any).
struct DrawCase {
  const char *what;
  const char *before;
  const char *position;
  int strongDepth;
  int classicDepth;
  const char *score;
  const char *move;
};

// In the first two rows White, a queen up, and Black's king go out and back: Kg8 would make the
// position of the FEN stand for the second or the third time.
const DrawCase drawCases[] = {
    {"a position that stood once before the root is no draw yet", "",
     "position fen 6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1 moves d1d2 g8h8 d2d1", 8, 5,
     " score (cp -[1-9][0-9]{2,}|mate -[0-9]+) ", nullptr},
    {"a position that stood twice before the root is drawn at its third time", "",
     "position fen 6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1 moves d1d2 g8h8 d2d1 h8g8 d1d2 g8h8 d2d1", 8, 5,
     " score cp 0 ", "h8g8"},
    {"at a FEN clock of 99 every move reaches the hundredth ply", "",
     "position fen 8/8/8/4k3/8/8/3QK3/8 w - - 99 120", 10, 6, " score cp 0 ", nullptr},
    {"at a FEN clock of 97 the hundredth ply comes after three", "",
     "position fen 8/8/8/4k3/8/8/3QK3/8 w - - 97 120", 10, 6, " score cp 0 ", nullptr},
    {"a mate on the move that reaches the hundredth ply wins", "",
     "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", 6, 4, " score mate 1 ", "a1a8"},
    // Kxd4 takes the knight and starts the count afresh, lost against the queen; any king move
    // draws at the hundredth ply, four plies on, since no mate in two is there.
    {"at a FEN clock of 96 Black saves the game with a quiet king move", "",
     "position fen 8/7Q/8/4k3/3N4/8/8/K7 b - - 96 120", 12, 6, " score cp 0 ", nullptr},
    {"a search of four plies sees the hundredth ply at its horizon", "",
     "position fen 8/7Q/8/4k3/3N4/8/8/K7 b - - 96 120", 4, 4, " score cp 0 ", nullptr},
    {"the table of a search at a clock of 0 holds no cut-off for a clock of 96",
     "position fen 8/7Q/8/4k3/3N4/8/8/K7 b - - 0 1", "position fen 8/7Q/8/4k3/3N4/8/8/K7 b - - 96 120", 12, 6,
     " score cp 0 ", nullptr},
};

// Runs "uci", the style, the search of `before` and the one of the position, each to its end,
// then "quit"; returns the engine's output.
std::string SearchSession(const std::string &style, const DrawCase &c, int depth) {
  InteractiveEngine engine;
  if (!StartInteractiveEngine(engine)) return "";
  std::string go = "\ngo depth " + std::to_string(depth) + "\n";
  std::string lines = "uci\nsetoption name Style value " + style + "\n" + (*c.before ? c.before + go : "") +
                      c.position + go;
  size_t from = 0;
  for (size_t at = 0, next; (next = lines.find('\n', at)) != std::string::npos; at = next + 1) {
    std::string line = lines.substr(at, next + 1 - at);
    if (!SendToEngine(engine, line)) break;
    if (line.rfind("go ", 0) == 0) {
      if (!ReadEngineUntil(engine, "bestmove ", from, waitMs)) break;
      from = engine.output.find("bestmove ", from) + 1;
    }
  }
  SendToEngine(engine, "quit\n");
  FinishEngine(engine);
  return engine.output;
}

}  // namespace

TEST(DrawRulesOverUci, BothStylesScoreTheGameBeforeTheRootByTheRules) {
  for (const DrawCase &c : drawCases)
    for (const char *style : {"strong", "classic"}) {
      int depth = style[0] == 's' ? c.strongDepth : c.classicDepth;
      if (!depth) continue;
      SCOPED_TRACE(std::string(c.what) + " (" + style + ")");
      std::string out = SearchSession(style, c, depth);
      std::vector<std::string> lines;
      for (const std::string &line : LinesStartingWith(out, "info depth "))
        if (Contains(line, " score ")) lines.push_back(line);
      ASSERT_FALSE(lines.empty()) << out;
      EXPECT_TRUE(std::regex_search(lines.back(), std::regex(c.score))) << lines.back();
      if (c.move) {
        EXPECT_EQ(CountLinesStartingWith(out, std::string("bestmove ") + c.move), 1) << out;
      }
    }
}
