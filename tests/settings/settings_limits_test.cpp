// Settings far outside any sensible range, through a whole session: each number is held at the
// bound of its range before it enters the engine's arithmetic, the engine announces the bound,
// and it plays on (the sanitizer build ends the process on any overflow).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

TEST(SettingsLimits, HugeValuesAreHeldAtTheirBounds) {
  struct Case {
    const char *name, *ini;
    std::string input;
    const char *announced;  // the announcement of the value held at its bound
    size_t moves;           // the engine's moves the session must bring
  };
  const Case cases[] = {
      // Ten times the score was beyond 32 bits, so every score looked hopeless.
      {"resign score", "*use_resign 1\n*resign_score 300000000\n",
       WordLines("sd 1 e2e4 d2d4 g1f3 b1c3"), "[morvala] resign score = -16000", 4},
      // With one pawn left the pawn values are doubled.
      {"pawn values", "*pawn_value 2147483647\n*pawn_value_endgame 2147483647\n",
       EditLines("Ka1 Pa2", "Kh8") + WordLines("sd 2 go h8g8"), "[morvala] pawn value   = 16000",
       2},
      // The bishop pair adds half a pawn to the bishop's value.
      {"bishop value", "*bishop_value 2147483647\n", WordLines("sd 2 e2e4"),
       "[morvala] bishop value = 16000", 1},
      // Beyond 32 bits the value text is held at 2^31 - 1 first.
      {"queen and king values", "*queen_value 99999999999\n*king_value -2147483648\n",
       WordLines("sd 2 e2e4"), "[morvala] queen value  = 16000", 1},
      // The adjustment is added to the clock's other terms for every budget.
      {"time adjustment", "*time_adjust 2147483647\n",
       "sd 2\nlevel 40 5 0\ntime 30000\notim 30000\ne2e4\n", "[morvala] time adjust  = 1000", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = RunSession(c.input + "ping 1\n", c.ini);
    EXPECT_EQ(CountLines(out, c.announced), 1) << out;
    EXPECT_EQ(LinesStartingWith(out, "move ").size(), c.moves) << out;
    EXPECT_TRUE(LinesStartingWith(out, "resign").empty()) << out;
    EXPECT_TRUE(Contains(out, "\npong 1\n")) << out;
    EXPECT_TRUE(EndsWithExitCounters(out)) << out;
  }
}
