// The strength levels: the table from Elo to skill and from skill to a weakened search grows
// the right way, the choice among the best lines keeps its guarantees (a mate found is played,
// a mated line or one beyond the level's loss never is, the same seed gives the same move), and
// a weakened search plays a legal move among the lines it found, on one thread, at the level's
// depth.
#include "strong/skill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move_gen.h"
#include "strong/search.h"
#include "strong/threads.h"
#include "strong_test_support.h"
#include "support.h"

namespace {

// The skills a weakened search can have, from the bottom to the last row.
const int testedSkills[] = {0, 100, 250, 500, 800, 1000, 1250, 1500, 1800, 1900};

// The lines a weakened search reported: each iteration's lines by rank, and the deepest depth.
struct SeenLines {
  int depth = 0;
  std::vector<SkillCandidate> lines;  // of `depth`, by rank
  std::vector<SkillCandidate> finished;  // of the last iteration before it
  int maxDepth = 0;
  int maxRank = 0;
};

void RecordLine(void *context, const StrongReport &report) {
  SeenLines &seen = *(SeenLines *)context;
  if (report.depth != seen.depth) {
    if (!seen.lines.empty()) seen.finished = seen.lines;
    seen.lines.clear();
    seen.depth = report.depth;
  }
  Move none = {0, 0, 0, 0, 0};
  seen.lines.push_back({report.pv[0], report.pvLength > 1 ? report.pv[1] : none, report.score});
  if (report.depth > seen.maxDepth) seen.maxDepth = report.depth;
  if (report.multiPv > seen.maxRank) seen.maxRank = report.multiPv;
}

// A weakened search of the position on the board at `skill` with `seed`, reporting `shown`
// lines to `seen`, limited by `depth` when not 0.
StrongResult SearchWeakened(int skill, uint64_t seed, int shown, SeenLines *seen, int depth = 0,
                            const Move *searchMoves = nullptr, int nrSearchMoves = 0) {
  StrongRequest request = {};
  request.limits.depth = depth;
  request.limits.multiPv = shown;
  request.limits.weakened = true;
  request.limits.skill = skill;
  request.limits.seed = seed;
  request.limits.searchMoves = searchMoves;
  request.limits.nrSearchMoves = nrSearchMoves;
  request.output.iterationDone = seen ? RecordLine : nullptr;
  request.output.context = seen;
  SearchWorker *workers[1] = {&TestWorker()};
  ClearTestSearch();
  return StrongSearchOnThreads(request, TestTable(), workers, 1);
}

}  // namespace

TEST(Skill, TheTableGrowsWithTheEloAndTheLossShrinks) {
  for (int i = 1; i < NR_STRENGTH_ROWS; i++) {
    const StrengthRow &a = STRENGTH_ROWS[i - 1], &b = STRENGTH_ROWS[i];
    EXPECT_LT(a.elo, b.elo) << i;
    EXPECT_LT(a.skill, b.skill) << i;
    EXPECT_LE(a.depth, b.depth) << i;
    EXPECT_LE(a.nodes, b.nodes) << i;
    EXPECT_GE(a.maxLoss, b.maxLoss) << i;
  }
  EXPECT_EQ(STRENGTH_ROWS[0].skill, 0);
  EXPECT_LT(STRENGTH_ROWS[NR_STRENGTH_ROWS - 1].skill, SKILL_LEVEL_MAX);  // the full strength has no row
  EXPECT_GE(STRENGTH_ROWS[0].depth, 1);
}

TEST(Skill, TheReadmeShowsTheTableInForce) {
  std::ifstream in(std::string(MORVALA_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  std::string readme = text.str();
  for (const StrengthRow &row : STRENGTH_ROWS) {
    std::string line = "| " + std::to_string(row.elo) + " | " + std::to_string(row.skill) + " | " +
                       std::to_string(row.depth) + " | " + std::to_string(row.nodes) + " | " +
                       std::to_string(row.maxLoss) + " |";
    EXPECT_EQ(CountLines(readme, line), 1) << line;
  }
  EXPECT_TRUE(Contains(readme, "`UCI_Elo` (from " + std::to_string(STRENGTH_ELO_MIN) + ", the default, to " +
                                   std::to_string(STRENGTH_ELO_MAX) + ")"));
}

TEST(Skill, EloToSkillAndSkillToSearchAreMonotonic) {
  // Every Elo of the range, and beyond it on both sides: the skill never falls, and it meets
  // each row's skill at the row's Elo.
  int last = -1;
  for (int elo = STRENGTH_ELO_MIN - 100; elo <= STRENGTH_ELO_MAX + 100; elo++) {
    int skill = SkillForElo(elo);
    EXPECT_GE(skill, last) << elo;
    EXPECT_GE(skill, 0) << elo;
    EXPECT_LT(skill, SKILL_FULL) << elo;
    last = skill;
  }
  for (const StrengthRow &row : STRENGTH_ROWS) EXPECT_EQ(SkillForElo(row.elo), row.skill * SKILL_STEPS) << row.elo;
  // Every internal skill: depth and nodes never fall, the loss never grows, and each row's
  // skill gives the row's search.
  SkillParameters before = SkillParametersFor(-50);
  for (int skill = 0; skill < SKILL_FULL; skill++) {
    SkillParameters p = SkillParametersFor(skill);
    EXPECT_GE(p.depth, before.depth) << skill;
    EXPECT_GE(p.nodes, before.nodes) << skill;
    EXPECT_LE(p.maxLoss, before.maxLoss) << skill;
    EXPECT_GE(p.depth, 1) << skill;
    before = p;
  }
  for (const StrengthRow &row : STRENGTH_ROWS) {
    SkillParameters p = SkillParametersFor(row.skill * SKILL_STEPS);
    EXPECT_EQ(p.depth, row.depth) << row.skill;
    EXPECT_EQ(p.nodes, (uint64_t)row.nodes) << row.skill;
    EXPECT_EQ(p.maxLoss, row.maxLoss) << row.skill;
  }
}

TEST(Skill, TheChoiceKeepsItsGuarantees) {
  const Move none = {0, 0, 0, 0, 0};
  auto line = [&](int from, int score) { return SkillCandidate{Move{(Square)from, 0, 0, 0, 0}, none, score}; };
  const int mateInOne = MATE_VALUE - 1, matedInOne = -MATE_VALUE + 2;
  struct Case {
    const char *what;
    std::vector<SkillCandidate> lines;
    int maxLoss;
    std::vector<int> allowed;  // the indices chosen for some seed; the others never are
  } cases[] = {
      {"a mate found is always played", {line(1, 20), line(2, mateInOne), line(3, 15)}, 300, {1}},
      {"a longer mate is played as found, best first", {line(1, mateInOne - 4), line(2, mateInOne - 2)}, 300, {1}},
      {"a line that is mated is never chosen", {line(1, 10), line(2, matedInOne), line(3, -40)}, 300, {0, 2}},
      {"when every line is mated, the longest resistance", {line(1, matedInOne), line(2, matedInOne - 2)}, 300, {0}},
      {"a loss beyond the level is never chosen", {line(1, 50), line(2, 45), line(3, -10), line(4, 41)}, 10, {0, 1, 3}},
      {"no loss accepted: the best line", {line(1, 5), line(2, 5), line(3, 4)}, 0, {0, 1}},
      {"one line", {line(1, -300)}, 300, {0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> times(c.lines.size(), 0);
    for (uint64_t seed = 0; seed < 2000; seed++) {
      int i = ChooseSkillCandidate(c.lines.data(), (int)c.lines.size(), c.maxLoss, seed);
      ASSERT_GE(i, 0);
      ASSERT_LT(i, (int)c.lines.size());
      EXPECT_EQ(ChooseSkillCandidate(c.lines.data(), (int)c.lines.size(), c.maxLoss, seed), i) << "same seed";
      times[i]++;
    }
    for (int i = 0; i < (int)c.lines.size(); i++) {
      bool allowed = std::find(c.allowed.begin(), c.allowed.end(), i) != c.allowed.end();
      if (allowed) {
        EXPECT_GT(times[i], 0) << "line " << i;
      } else {
        EXPECT_EQ(times[i], 0) << "line " << i;
      }
    }
  }
  // The weights favour the smaller loss: of two lines 100 apart at a loss of up to 200, the
  // better one is chosen about twice as often.
  std::vector<SkillCandidate> two = {line(1, 0), line(2, -100)};
  int better = 0;
  for (uint64_t seed = 0; seed < 3000; seed++) better += ChooseSkillCandidate(two.data(), 2, 200, seed) == 0;
  EXPECT_GT(better, 1800);
  EXPECT_LT(better, 2200);
}

TEST(Skill, AWeakenedSearchPlaysALegalMoveAmongItsLinesAtItsDepth) {
  InitEngineForTests();
  const char *const fens[] = {
      "startpos",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  for (const char *fen : fens) {
    for (int skill : testedSkills) {
      for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(std::string(fen) + " skill " + std::to_string(skill) + " seed " + std::to_string(seed));
        SetUpPosition(fen);
        SkillParameters level = SkillParametersFor(skill);
        SeenLines seen;
        int depth = level.depth < 6 ? 0 : 6;  // deep levels are cut at 6 plies to keep the test short
        StrongResult r = SearchWeakened(skill, seed, SKILL_LINES, &seen, depth);
        ASSERT_TRUE(IsGenerated(r.best));
        EXPECT_LE(seen.maxDepth, level.depth);
        // The move leads one of the lines of the last iteration finished whole, within the
        // level's loss of the best.
        const std::vector<SkillCandidate> &lines = seen.lines.size() >= seen.finished.size() ? seen.lines : seen.finished;
        ASSERT_FALSE(lines.empty());
        bool found = false;
        for (const SkillCandidate &c : lines)
          if (IsSameMove(c.move, r.best)) {
            found = true;
            EXPECT_EQ(c.score, r.score);
            EXPECT_LE(lines[0].score - c.score, level.maxLoss);
          }
        EXPECT_TRUE(found) << MoveCoordinates(r.best);
      }
    }
  }
}

TEST(Skill, EveryLevelPlaysTheMateInOneAndNoLevelWalksIntoOne) {
  InitEngineForTests();
  for (int skill : testedSkills) {
    for (uint64_t seed = 0; seed < 8; seed++) {
      SCOPED_TRACE("skill " + std::to_string(skill) + " seed " + std::to_string(seed));
      SetUpPosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
      StrongResult r = SearchWeakened(skill, seed, 1, nullptr, 4);
      EXPECT_EQ(MoveCoordinates(r.best), "a1a8");
      // After 1.f3 e5, of three moves one lets 2...Qh4 mate: it is never played.
      SetUpLine("startpos", "f2f3 e7e5");
      Move moves[3] = {FindMove("g2", "g4"), FindMove("a2", "a3"), FindMove("b2", "b3")};
      SeenLines seen;
      r = SearchWeakened(skill, seed, 3, &seen, 4, moves, 3);
      EXPECT_NE(MoveCoordinates(r.best), "g2g4");
      EXPECT_EQ(seen.maxRank, 3);  // the mated move was among the lines
    }
  }
}

TEST(Skill, AWeakenedSearchShowsOnlyTheLinesAskedFor) {
  InitEngineForTests();
  SetUpPosition("startpos");
  SeenLines seen;
  SearchWeakened(500, 7, 1, &seen);
  EXPECT_EQ(seen.maxRank, 1);
  EXPECT_EQ(seen.maxDepth, SkillParametersFor(500).depth);
  SearchWeakened(500, 7, 6, &seen);
  EXPECT_EQ(seen.maxRank, 6);
}
