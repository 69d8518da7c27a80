// The draw rules as a GUI sees them, in both styles over UCI: repetitions of positions that
// stood before the root, the fifty-move count that starts from the FEN's clock, and a mate on
// the move that reaches the hundredth ply.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

const int waitMs = 120000;  // milliseconds for each search to end

// A position searched to a depth in each style (0: not in that style), after the searches of
// `before` (lines of "position" and "go"; each runs to its end first), with the regular
// expression the last score line must match and the move it must play (null for any).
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
};

// Runs "uci", the style, `before` and the position with its search, each search to its end,
// then "quit"; returns the engine's output.
std::string SearchSession(const std::string &style, const DrawCase &c, int depth) {
  InteractiveEngine engine;
  if (!StartInteractiveEngine(engine)) return "";
  std::string lines = std::string("uci\nsetoption name Style value ") + style + "\n" + c.before + c.position +
                      "\ngo depth " + std::to_string(depth) + "\n";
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
