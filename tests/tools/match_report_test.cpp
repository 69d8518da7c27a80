// tools/match_report.py on the games of a finished match: the player reported on is the one its
// name picks out of each game's White and Black tags, so either of two named builds can be
// reported on, and two players it cannot tell apart are a failure, not a score.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

// One game of a PGN file with its players and result.
std::string Game(const std::string &white, const std::string &black, const std::string &result) {
  return "[Event \"test\"]\n[White \"" + white + "\"]\n[Black \"" + black + "\"]\n[Result \"" +
         result + "\"]\n\n1. e4 e5 2. Nf3 Nc6 {adjudicated} " + result + "\n\n";
}

// Runs the report on one job directory that holds `pgn` as its games, with `arguments` (shell
// words) after the job; returns its standard output and sets `status` to its exit status.
std::string RunReport(const std::string &pgn, int games, const std::string &arguments,
                      int *status) {
  std::string dir = MakeTempDir();
  WriteFile(dir, "games.pgn", pgn);
  return RunCommand("python3 " + std::string(MORVALA_SOURCE_DIR) + "/tools/match_report.py --job " +
                        dir + " 1 " + std::to_string(games) + " " + arguments + " 2>&1",
                    status);
}

}  // namespace

TEST(MatchReport, EachNamedSideIsReportedWithItsOwnScore) {
  // Two builds, each under its own name, with the colours reversed in the second game.
  const std::string twoBuilds = Game("MorVala-new", "MorVala-old", "1-0") +
                                Game("MorVala-old", "MorVala-new", "1/2-1/2");
  // The name of the current xboard matches, contained in the engine's "myname".
  const std::string againstFairymax = Game("MorVala 1.0 by Dravik", "Fairy-Max 5.0b", "0-1") +
                                      Game("Fairy-Max 5.0b", "MorVala 1.0 by Dravik", "0-1");
  // A tag that is the name exactly wins over one that only contains it.
  const std::string exactName = Game("MorVala", "MorVala-dev", "1-0") +
                                Game("MorVala-dev", "MorVala", "1-0");
  struct Case {
    const std::string &pgn;
    const char *arguments;
    const char *score;
  } cases[] = {
      {twoBuilds, "--engine-name MorVala-new",
       "MorVala-new vs MorVala-old: 1 wins, 1 draws, 0 losses (1.5 of 2)"},
      {twoBuilds, "--engine-name morvala-old --odd-games black",
       "morvala-old vs MorVala-new: 0 wins, 1 draws, 1 losses (0.5 of 2)"},
      {againstFairymax, "--engine-name MorVala",
       "MorVala vs Fairy-Max 5.0b: 1 wins, 0 draws, 1 losses (1.0 of 2)"},
      {exactName, "--engine-name MorVala",
       "MorVala vs MorVala-dev: 1 wins, 0 draws, 1 losses (1.0 of 2)"},
  };
  for (const Case &c : cases) {
    int status = -1;
    std::string out = RunReport(c.pgn, 2, c.arguments, &status);
    EXPECT_EQ(status, 0) << c.arguments << "\n" << out;
    EXPECT_TRUE(Contains(out, std::string("\n") + c.score + "\n")) << c.arguments << "\n" << out;
    EXPECT_TRUE(Contains(out, "\n== anomalies\nnone\n")) << c.arguments << "\n" << out;
  }
}

TEST(MatchReport, PlayersItCannotTellApartAreAFailure) {
  // Self-play of two builds that both call themselves by the engine's own name.
  const std::string pgn = Game("MorVala 1.0 by Dravik", "MorVala 1.0 by Dravik", "1-0") +
                          Game("MorVala 1.0 by Dravik", "MorVala 1.0 by Dravik", "1-0");
  int status = -1;
  std::string out = RunReport(pgn, 2, "--engine-name MorVala", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Contains(out, "\nMorVala vs ?: 0 wins, 0 draws, 0 losses (0.0 of 0)\n")) << out;
  std::vector<std::string> failures = LinesStartingWith(out, "FAILURE");
  ASSERT_EQ(failures.size(), 2u) << out;
  for (int game = 1; game <= 2; game++)
    EXPECT_EQ(failures[game - 1], "FAILURE (players not told apart): game " + std::to_string(game) +
                                      ": White \"MorVala 1.0 by Dravik\" and Black \"MorVala 1.0 by "
                                      "Dravik\" both match MorVala; give each side its own name")
        << out;
  EXPECT_TRUE(Contains(out, "\nmatch FAILED: players not told apart\n")) << out;
}
