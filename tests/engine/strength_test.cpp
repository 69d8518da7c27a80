// The strength level in force: which option decides, that the full strength (and an analysis)
// leaves a search's limits exactly as they were, and the options of both protocols as the real
// engine offers them and plays by them.
#include "engine/strength.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "board/move_gen.h"
#include "strong/skill.h"
#include "support.h"

namespace {

const int waitMs = 30000;

// Puts the three options to the values of a case, and back to their defaults when it ends.
struct StrengthGuard {
  StrengthGuard(int limit, int elo, int skill) {
    limitStrength = limit;
    strengthElo = elo;
    skillLevel = skill;
  }
  ~StrengthGuard() {
    limitStrength = 0;
    strengthElo = STRENGTH_ELO_MIN;
    skillLevel = SKILL_LEVEL_MAX;
  }
};

// A UCI session line by line: "uci", the set-up lines, then each "go" line waited for up to its
// best move; returns the engine's output.
std::string UciGames(const std::string &setUp, const std::vector<std::string> &goLines) {
  InteractiveEngine engine;
  EXPECT_TRUE(StartInteractiveEngine(engine));
  EXPECT_TRUE(SendToEngine(engine, "uci\nsetoption name OwnBook value false\n" + setUp));
  for (const std::string &go : goLines) {
    size_t from = engine.output.size();
    EXPECT_TRUE(SendToEngine(engine, go + "\n"));
    EXPECT_TRUE(ReadEngineUntil(engine, "bestmove ", from, waitMs)) << engine.output;
  }
  SendToEngine(engine, "quit\n");
  FinishEngine(engine);
  return engine.output;
}

// The search lines of a UCI output without their time and speed, which vary from run to run.
std::vector<std::string> SearchLinesWithoutTime(const std::string &out) {
  static const std::regex timing(" (nps|time) [0-9]+");
  std::vector<std::string> lines;
  for (const std::string &line : LinesStartingWith(out, "info depth "))
    lines.push_back(std::regex_replace(line, timing, ""));
  for (const std::string &line : LinesStartingWith(out, "bestmove ")) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(Strength, TheOptionInForceGivesTheSkillAndOnlyAGameIsWeakened) {
  struct Case {
    int limit, elo, skill;
    bool infinite;
    bool weakened;
    int internalSkill;
  } cases[] = {
      {0, STRENGTH_ELO_MIN, SKILL_LEVEL_MAX, false, false, 0},  // the defaults: full strength
      {0, 2000, SKILL_LEVEL_MAX, false, false, 0},              // UCI_Elo alone changes nothing
      {0, 2000, 0, false, true, 0},
      {0, 2000, 7, false, true, 700},
      {1, STRENGTH_ELO_MIN, SKILL_LEVEL_MAX, false, true, 0},   // the Elo holds over Skill Level
      {1, STRENGTH_ELO_MAX, 3, false, true, STRENGTH_ROWS[NR_STRENGTH_ROWS - 1].skill * SKILL_STEPS},
      {1, 2000, SKILL_LEVEL_MAX, false, true, SkillForElo(2000)},
      {0, 2000, 5, true, false, 0},                             // an analysis plays at full strength
      {1, 1500, 5, true, false, 0},
  };
  uint64_t lastSeed = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.elo) + " " + std::to_string(c.skill));
    StrengthGuard guard(c.limit, c.elo, c.skill);
    StrongLimits limits = {};
    limits.depth = 9;
    limits.nodes = 12345;
    limits.infinite = c.infinite;
    StrongLimits before = limits;
    ApplyStrength(limits);
    EXPECT_EQ(limits.weakened, c.weakened);
    if (!c.weakened) {
      EXPECT_EQ(memcmp(&limits, &before, sizeof limits), 0) << "the limits changed";
      continue;
    }
    EXPECT_EQ(limits.skill, c.internalSkill);
    EXPECT_NE(limits.seed, lastSeed) << "each search its own seed";
    lastSeed = limits.seed;
    EXPECT_EQ(limits.depth, 9);  // the level's own limits come in the search
    EXPECT_EQ(limits.nodes, 12345u);
  }
}

TEST(Strength, UciOffersTheLevelsAndPlaysByThem) {
  // Step 1. The options with their defaults, and values outside them refused.
  std::string out = RunEngine("uci\nsetoption name UCI_Elo value 1000\nsetoption name Skill Level value 21\n"
                              "setoption name UCI_LimitStrength value maybe\nquit\n");
  for (const std::string &line :
       {std::string("option name UCI_LimitStrength type check default false"),
        "option name UCI_Elo type spin default " + std::to_string(STRENGTH_ELO_MIN) + " min " +
            std::to_string(STRENGTH_ELO_MIN) + " max " + std::to_string(STRENGTH_ELO_MAX),
        std::string("option name Skill Level type spin default 20 min 0 max 20"),
        std::string("info string option UCI_Elo: bad value '1000'"),
        std::string("info string option Skill Level: bad value '21'"),
        std::string("info string option UCI_LimitStrength: bad value 'maybe'")})
    EXPECT_EQ(CountLines(out, line), 1) << line << "\n" << out;
  // Step 2. Skill Level 20 and an Elo without UCI_LimitStrength search exactly as the defaults.
  const std::string position = "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n";
  std::string plain = UciGames(position, {"go depth 7"});
  std::string full = UciGames("setoption name Skill Level value 20\nsetoption name UCI_Elo value 1800\n" + position,
                              {"go depth 7"});
  EXPECT_EQ(SearchLinesWithoutTime(full), SearchLinesWithoutTime(plain)) << full;
  EXPECT_EQ(CountLinesStartingWith(plain, "info depth 7 "), 1) << plain;
  // Step 3. At the lowest Elo a game's move comes from lines no deeper than the bottom row's
  // iterations, one shown, and it is legal; the same at Skill Level 0, and on the clock.
  for (const std::string &setUp : {std::string("setoption name UCI_LimitStrength value true\n"),
                                   std::string("setoption name Skill Level value 0\n")}) {
    SCOPED_TRACE(setUp);
    std::string weak = UciGames(setUp + position, {"go depth 7", "go wtime 2000 btime 2000 winc 100 binc 100"});
    std::vector<std::string> lines = LinesStartingWith(weak, "info depth ");
    ASSERT_FALSE(lines.empty()) << weak;
    for (const std::string &line : lines) {
      EXPECT_LE(std::stoi(line.substr(strlen("info depth "))), STRENGTH_ROWS[0].depth) << line;
      EXPECT_FALSE(Contains(line, " multipv 2 ")) << line;
    }
    InitBoardForTests();
    SetUpPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    std::vector<std::string> best = LinesStartingWith(weak, "bestmove ");
    ASSERT_EQ(best.size(), 2u) << weak;
    for (const std::string &line : best) {
      MoveList list;
      GenerateMoves(list);
      bool legal = false;
      for (int i = 0; i < list.count; i++) legal = legal || line.substr(9, 4) == MoveCoordinates(list.moves[i]);
      ReleaseMoveList(list);
      EXPECT_TRUE(legal) << line;
    }
  }
}

TEST(Strength, XboardOffersTheLevelsAndPlaysByThem) {
  // The dialog's lines with the values in force, a bad value refused, and a game at Skill
  // Level 0 whose thinking lines are no deeper than the bottom row's iterations.
  std::string out = RunEngine("xboard\noption Skill Level=3\noption UCI_Elo=2000\noption UCI_LimitStrength=1\n"
                              "option Skill Level=30\nprotover 2\nquit\n");
  for (const std::string &line : {std::string("feature option=\"UCI_LimitStrength -check 1\""),
                                  "feature option=\"UCI_Elo -spin 2000 " + std::to_string(STRENGTH_ELO_MIN) + " " +
                                      std::to_string(STRENGTH_ELO_MAX) + "\"",
                                  std::string("feature option=\"Skill Level -spin 3 0 20\""),
                                  std::string("Error (bad option value): Skill Level=30")})
    EXPECT_EQ(CountLines(out, line), 1) << line << "\n" << out;
  std::string game = RunSession("option Style=strong\noption Own book=0\noption Skill Level=0\npost\nsd 6\ngo\n");
  std::vector<std::string> moves = LinesStartingWith(game, "move ");
  ASSERT_EQ(moves.size(), 1u) << game;
  std::vector<std::string> thinking;
  for (const std::string &line : SplitLines(game))
    if (std::regex_match(line, std::regex(" *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ .*"))) thinking.push_back(line);
  ASSERT_FALSE(thinking.empty()) << game;
  for (const std::string &line : thinking) EXPECT_LE(std::stoi(line), STRENGTH_ROWS[0].depth) << line;
}
