// Pondering under xboard through the real engine: "hard" makes the engine search the reply its
// line expects after each of its moves, announced with "Hint:"; the expected reply (a ponder
// hit) is answered from that search, any other line ends it; "easy" switches it off; "ping" is
// answered while the engine ponders.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

const int waitMs = 30000;  // milliseconds for each awaited line

// The thinking lines of a search in the output ("depth score time nodes path"); with `firstOnly`
// those of the first iteration, which only a search that starts prints.
int ThinkingLines(const std::string &out, bool firstOnly = false) {
  static const std::regex line(" ?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ .*"), first(" ?1 -?[0-9]+ [0-9]+ [0-9]+ .*");
  int count = 0;
  for (const std::string &l : SplitLines(out))
    if (std::regex_match(l, firstOnly ? first : line)) count++;
  return count;
}

// The word after `prefix` in the first line at or after `from` that starts with it.
std::string WordAfter(const std::string &out, const std::string &prefix, size_t from) {
  size_t at = out.find("\n" + prefix, from == 0 ? 0 : from - 1);
  if (at == std::string::npos) return "";
  size_t start = at + 1 + prefix.size();
  return out.substr(start, out.find_first_of(" \n", start) - start);
}

// An engine playing White at a depth limit (so that every search ends by itself), in a style,
// with pondering as asked; its first move and the expected reply it announced are read.
struct PonderGame {
  InteractiveEngine engine;
  std::string hint;
  bool Start(const std::string &style, const std::string &ponder, const std::string &limits) {
    if (!StartInteractiveEngine(engine)) return false;
    std::string lines = "xboard\nprotover 2\noption Style=" + style + "\nnew\n" + ponder + "\npost\n" + limits + "go\n";
    if (!SendToEngine(engine, lines) || !ReadEngineUntil(engine, "\nmove ", 0, waitMs)) return false;
    return true;
  }
};

// The game's output since some point refused no move and showed no error; the engine quits.
void EndCleanly(PonderGame &game, const std::string &after) {
  EXPECT_EQ(after.find("Illegal"), std::string::npos) << after;
  EXPECT_EQ(after.find("Error"), std::string::npos) << after;
  SendToEngine(game.engine, "quit\n");
  FinishEngine(game.engine);
}

const char *const styles[] = {"classic", "strong"};

}  // namespace

TEST(Ponder, AHitIsAnsweredFromThePonderSearchAndAMissSearchesAfresh) {
  for (const char *style : styles) {
    for (bool hit : {true, false}) {
      SCOPED_TRACE(std::string(style) + (hit ? ", hit" : ", miss"));
      PonderGame game;
      ASSERT_TRUE(game.Start(style, "hard", "sd 4\n")) << game.engine.output;
      ASSERT_TRUE(ReadEngineUntil(game.engine, "Hint: ", 0, waitMs)) << game.engine.output;
      std::string hint = WordAfter(game.engine.output, "Hint: ", 0);
      ASSERT_EQ(hint.size(), 4u) << game.engine.output;
      // "ping" is answered at once, while the ponder search runs or after it ended by itself.
      ASSERT_TRUE(SendToEngine(game.engine, "ping 1\n"));
      ASSERT_TRUE(ReadEngineUntil(game.engine, "pong 1\n", 0, waitMs)) << game.engine.output;
      size_t before = game.engine.output.size();
      EXPECT_GT(ThinkingLines(game.engine.output.substr(game.engine.output.find("Hint: "))), 0) << game.engine.output;
      // The reply: the expected one, or another legal one.
      std::string reply = hint;
      if (!hit) reply = hint == "a7a6" ? "h7h6" : "a7a6";
      ASSERT_TRUE(SendToEngine(game.engine, reply + "\nping 2\n"));
      ASSERT_TRUE(ReadEngineUntil(game.engine, "pong 2\n", before, waitMs)) << game.engine.output;
      std::string after = game.engine.output.substr(before);
      ASSERT_NE(after.find("move "), std::string::npos) << after;
      std::string beforeMove = after.substr(0, after.find("move "));
      // A hit starts no search (the ponder search may still finish its last iteration); a miss
      // starts one.
      EXPECT_EQ(ThinkingLines(beforeMove, true) > 0, !hit) << after;
      EndCleanly(game, after);
    }
  }
}

TEST(Ponder, EasyMeansNoHintAndNoSearchOnTheOpponentsTime) {
  for (const char *style : styles) {
    SCOPED_TRACE(style);
    PonderGame game;
    ASSERT_TRUE(game.Start(style, "easy", "sd 4\n")) << game.engine.output;
    size_t moved = game.engine.output.find("\nmove ");
    ASSERT_TRUE(SendToEngine(game.engine, "ping 1\n"));
    ASSERT_TRUE(ReadEngineUntil(game.engine, "pong 1\n", moved, waitMs)) << game.engine.output;
    std::string after = game.engine.output.substr(moved + 1);
    EXPECT_EQ(after.find("Hint:"), std::string::npos) << after;
    EXPECT_EQ(ThinkingLines(after), 0) << after;
    SendToEngine(game.engine, "quit\n");
    FinishEngine(game.engine);
  }
}

TEST(Ponder, PingIsAnsweredWhilePonderingAndAHitMovesOnTheClock) {
  // Without a depth limit the ponder search runs until a line comes: "ping" is answered at once
  // and the pondering goes on; the clock lines are taken in; the hit ends with a move on the
  // clock (30 s for 40 moves); "force" and "new" then work as ever.
  for (const char *style : styles) {
    SCOPED_TRACE(style);
    PonderGame game;
    ASSERT_TRUE(game.Start(style, "hard", "level 40 0:30 0\ntime 3000\notim 3000\n")) << game.engine.output;
    ASSERT_TRUE(ReadEngineUntil(game.engine, "Hint: ", 0, waitMs)) << game.engine.output;
    std::string hint = WordAfter(game.engine.output, "Hint: ", 0);
    ASSERT_TRUE(SendToEngine(game.engine, "ping 5\n"));
    ASSERT_TRUE(ReadEngineUntil(game.engine, "pong 5\n", 0, waitMs)) << game.engine.output;
    size_t before = game.engine.output.size();
    ASSERT_TRUE(SendToEngine(game.engine, "time 2900\notim 2800\n" + hint + "\n"));
    ASSERT_TRUE(ReadEngineUntil(game.engine, "\nmove ", before - 1, waitMs)) << game.engine.output;
    ASSERT_TRUE(SendToEngine(game.engine, "force\nnew\nping 6\n"));
    ASSERT_TRUE(ReadEngineUntil(game.engine, "pong 6\n", before, waitMs)) << game.engine.output;
    std::string after = game.engine.output.substr(before);
    EndCleanly(game, after);
  }
}
