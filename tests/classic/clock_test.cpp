// The clock of a game search: the hard limit's formula, a search cut short by it on a clock the
// test drives, st against later clock commands, and "?" while the engine thinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/clock.h"
#include "board/move_gen.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "support.h"
#include "xboard/xboard.h"
#include "xboard/xboard_output.h"

TEST(Clock, HardLimitNeverUsesUpTheClock) {
  struct Case {
    const char *what;
    int64_t clockMs;
    int32_t movesLeft;
    int64_t incrementMs;
    int shares;
    int32_t limit;
  };
  static const Case cases[] = {
      {"40 moves in a minute, move 1: three shares", 60000, 40, 0, 3, 4500},
      {"40 moves in 5 minutes, move 1: three shares", 300000, 40, 0, 3, 22500},
      {"4 moves to the control: a fifth of the clock", 60000, 4, 0, 3, 12000},
      {"last move before the control: a fifth of the clock", 2000, 1, 0, 3, 400},
      {"a whole game of a minute, 30 moves assumed: two shares", 60000, 30, 0, 2, 4000},
      {"sudden death with increment: two shares and the increment", 30000, 30, 1000, 2, 3000},
      {"almost no clock, a large increment: a fifth of the clock", 500, 30, 1000, 2, 100},
      {"an empty clock still gives a positive limit", 0, 10, 0, 3, 1},
      {"a clock of a day, one move", 86400000, 1, 0, 3, 17280000},
      {"no moves left is one move", 10000, 0, 0, 3, 2000},
  };
  for (const Case &c : cases) {
    int32_t limit = HardLimitFor(c.clockMs, c.movesLeft, c.incrementMs, c.shares);
    EXPECT_EQ(limit, c.limit) << c.what;
    if (c.clockMs > 100) {
      EXPECT_LE(limit, c.clockMs / 5) << c.what;
      EXPECT_LE(limit, 3 * c.clockMs / (c.movesLeft > 0 ? c.movesLeft : 1) + c.incrementMs) << c.what;
    }
  }
}

TEST(Clock, TimeCommandSetsAHardLimitAndStKeepsItsOwn) {
  ResetClock();
  SetLevel(40, 0);
  SetBudgetFromClock(6000, 0);  // one minute on the clock: three shares of 1.5 s
  EXPECT_EQ(hardLimitMs, 4500);
  SetBudgetFromClock(6000, 40);  // 40 plies in: 20 moves each, 20 to the control
  EXPECT_EQ(hardLimitMs, 9000);
  SetBudgetFromClock(200, 79);  // 2 s at the 40th move of Black: the last before the control
  EXPECT_EQ(hardLimitMs, 400);
  SetBudgetFromClock(30000, 0);  // 40 moves in 5 minutes: never more than 22.5 s
  EXPECT_EQ(hardLimitMs, 22500);
  EXPECT_GT(hardLimitMs, timeBudgetMs) << "the budget still decides when the last iteration starts";
  SetLevel(0, 0);
  SetBudgetFromClock(6000, 0);  // a whole game of a minute: two shares of 30 moves
  EXPECT_EQ(hardLimitMs, 4000);
  SetLevel(0, 1000);
  SetBudgetFromClock(3000, 0);  // 30 s and 1 s a move
  EXPECT_EQ(hardLimitMs, 3000);
  SetMoveTime(2);
  SetBudgetFromClock(200, 5);  // xboard's time command under a fixed time per move
  EXPECT_EQ(timeBudgetMs, 2000);
  EXPECT_EQ(hardLimitMs, 1750);
  SetMoveTime(3000000);  // clamped, never a negative budget
  EXPECT_GT(timeBudgetMs, 0);
  SetLevel(2147483647LL * 4, 5000);
  SetBudgetFromClock(2147483647LL * 100, 0);
  EXPECT_GT(timeBudgetMs, 0);
  EXPECT_GT(hardLimitMs, 0);
  ResetClock();
}

TEST(Clock, HardLimitEndsTheSearchInsideAnIterationWithALegalMove) {
  const char *fen = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
  // Far from the limit nothing changes: the same nodes as without one.
  SearchResult free = SearchPosition(fen, 4);
  uint32_t nodes = nodeCount;
  InitEngineForTests(16);
  SetUpPosition(fen);
  SearchRequest request = DepthOnlyRequest(4);
  request.output = XboardSearchOutput(false);
  request.hardLimitMs = 1000000;
  UseFakeClock(0, 1);
  Move move;
  int16_t score = 0;
  testing::internal::CaptureStdout();
  SearchBestMove(request, move, score);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(nodeCount, nodes);
  EXPECT_TRUE(IsSameMove(move, free.move));

  // Each look at the clock costs the test's clock 1 ms: a limit of 20 ms ends a depth-30 search
  // after at most a few tens of thousands of nodes.
  InitEngineForTests(16);
  SetUpPosition(fen);
  request = DepthOnlyRequest(30);
  request.output = XboardSearchOutput(false);
  request.post = true;
  request.hardLimitMs = 20;
  UseFakeClock(0, 1);
  testing::internal::CaptureStdout();
  SearchOutcome outcome = SearchBestMove(request, move, score);
  std::string out = testing::internal::GetCapturedStdout();
  UseWallClock();
  EXPECT_EQ(outcome, SEARCH_MOVE);
  EXPECT_LT(nodeCount, 200000u) << out;
  EXPECT_FALSE(Contains(out, "\n30 ")) << out;
  EXPECT_TRUE(IsLegalMove(move));
}

namespace {

// Starts the engine on a search to a depth and a time that would take hours, so that only a
// line from the test can end it, and waits until it has finished iteration 5.
void StartEndlessSearch(InteractiveEngine &engine) {
  ASSERT_TRUE(StartInteractiveEngine(engine));
  ASSERT_TRUE(SendToEngine(engine, "xboard\nnew\nsd 60\nst 100000\npost\ngo\n"));
  ASSERT_TRUE(ReadEngineUntil(engine, "\n 5 "));
}

}  // namespace

TEST(Clock, MoveNowWhileThinkingPlaysAtOnceAndOtherLinesWait) {
  InteractiveEngine engine;
  ASSERT_NO_FATAL_FAILURE(StartEndlessSearch(engine));
  ASSERT_TRUE(SendToEngine(engine, "ping 7\n?\n"));
  ASSERT_TRUE(ReadEngineUntil(engine, "\npong 7\n"));
  size_t move = engine.output.find("\nmove ");
  size_t pong = engine.output.find("\npong 7\n");
  ASSERT_NE(move, std::string::npos) << engine.output;
  EXPECT_LT(move, pong) << "ping waits until the search has ended";
  EXPECT_EQ(CountLinesStartingWith(engine.output, "Error"), 0) << engine.output;
  ASSERT_TRUE(SendToEngine(engine, "quit\n"));
  EXPECT_EQ(FinishEngine(engine), 0);
}

TEST(Clock, QuitWhileThinkingEndsTheProcess) {
  InteractiveEngine engine;
  ASSERT_NO_FATAL_FAILURE(StartEndlessSearch(engine));
  ASSERT_TRUE(SendToEngine(engine, "quit\n"));
  EXPECT_EQ(FinishEngine(engine), 0);
  EXPECT_TRUE(Contains(engine.output, "\nmorvala terminating!\n")) << engine.output;
}

// The limits of a move on a UCI clock: the budget never passes the hard limit, the hard limit
// never reaches the clock (at most a fifth of it), and a control that is near gives more.
TEST(Clock, ClockLimitsKeepTheBudgetBelowTheLimitAndTheLimitBelowTheClock) {
  struct Case {
    const char *what;
    int64_t clockMs, incrementMs;
    int32_t movesToGo, budget, limit;
  };
  static const Case cases[] = {
      {"10 s + 0.1 s", 10000, 100, 0, 204, 766},
      {"a minute for the game", 60000, 0, 0, 1000, 4000},
      {"40 moves in 20 s, move 1", 20000, 0, 40, 250, 1500},
      {"the last move before the control", 3000, 0, 1, 600, 600},
      {"a clock of 20 ms", 20, 0, 0, 1, 1},
      {"no clock left", 0, 0, 0, 1, 1},
      {"a tiny clock with a large increment", 50, 1000, 0, 1, 1},
      {"a clock beyond any game: a week's", (int64_t)1 << 50, 0, 0, 10080000, DEPTH_ONLY_BUDGET_MS},
  };
  for (const Case &c : cases) {
    int32_t budget = -1, limit = -1;
    SetClockLimits(c.clockMs, c.incrementMs, c.movesToGo, &budget, &limit);
    EXPECT_EQ(budget, c.budget) << c.what;
    EXPECT_EQ(limit, c.limit) << c.what;
    EXPECT_LE(budget, limit) << c.what;
    EXPECT_GE(budget, 1) << c.what;
    if (c.clockMs >= 100) {
      EXPECT_LE(limit, c.clockMs / 5) << c.what;
    }
  }
}

// Clock values far beyond any game, or below zero, are held within 0 and a week (MAX_CLOCK_MS)
// as they come in, in both protocols: the budget arithmetic stays defined (the sanitizer build
// ends the process on an overflow), and with a depth limit a huge clock gives a search to that
// depth, not a move at once.
TEST(Clock, HugeAndNegativeClocksAreHeldWithinTheClockRange) {
  struct Case {
    const char *name;
    std::string input;
    const char *deepest;  // the start of the last thinking line's depth column; "" for any
  } cases[] = {
      {"a clock of 190 years", "sd 3\ntime 600000000000\notim 600000000000\ngo\n", " 3 "},
      {"an opponent's clock far below zero", "sd 3\notim -99999999999999\ntime 100\ngo\n", ""},
      {"a whole game on a huge clock", "sd 4\nlevel 0 99999999 0\ntime 999999999999\notim 999999999999\ngo\n",
       " 4 "},
      {"a huge increment", "sd 3\nlevel 0 5 99999999999\ntime 30000\notim 30000\ngo\n", " 3 "},
      {"a huge control", "sd 3\nlevel 99999999999 5 0\ntime 99999999999999999999\ngo\n", " 3 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = RunSession(c.input + "ping 1\n");
    EXPECT_EQ(LinesStartingWith(out, "move ").size(), 1u) << out;
    EXPECT_TRUE(Contains(out, "\npong 1\n")) << out;
    std::vector<std::string> lines = LinesStartingWithAny(out, {" 1 ", " 2 ", " 3 ", " 4 "});
    if (*c.deepest) {
      EXPECT_EQ(lines.empty() ? "" : lines.back().substr(0, 3), c.deepest) << out;
    }
  }
  for (const char *style : {"classic", "strong"}) {
    SCOPED_TRACE(style);
    std::string out = RunEngine(std::string("uci\nsetoption name Style value ") + style +
                                "\ngo wtime 99999999999999 btime -99999999999999 winc 99999999999 binc 99999999999 "
                                "movestogo 99999999 depth 3\nisready\nquit\n");
    EXPECT_EQ(LinesStartingWith(out, "bestmove ").size(), 1u) << out;
    EXPECT_FALSE(LinesStartingWith(out, "info depth 3 ").empty()) << out;
    EXPECT_TRUE(Contains(out, "\nreadyok\n")) << out;
  }
}
