// The parts of the strong search: exchange values on a table of positions, the check test,
// the packed table moves, mate scores through the table at other distances from the root, the
// staged move order (the quiescence search's with its quiet checks), and the time plan's limits
// on a clock the test drives.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/clock.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "classic/time_control.h"
#include "strong/move_picker.h"
#include "strong/see.h"
#include "strong/table.h"
#include "strong/time_manager.h"
#include "strong_test_support.h"
#include "support.h"

namespace {

// The legal moves of the position on the board.
std::vector<Move> LegalMoves() {
  MoveList list;
  GenerateMoves(list);
  std::vector<Move> moves(list.moves, list.moves + list.count);
  ReleaseMoveList(list);
  return moves;
}

}  // namespace

TEST(StrongParts, StaticExchangeValues) {
  struct Case {
    const char *what;
    const char *fen;
    const char *from;
    const char *to;
    int value;
  };
  static const Case cases[] = {
      {"pawn takes a free pawn", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 100},
      {"pawn takes a defended pawn", "4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 0},
      {"knight takes a defended pawn", "4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3", "d5", 100 - 320},
      {"rook takes a defended knight", "4k3/8/2p5/3n4/8/8/8/3RK3 w - - 0 1", "d1", "d5", 320 - 500},
      {"the rook behind joins in", "3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2", "d5", 100},
      {"a quiet move onto a pawn's square", "4k3/8/8/8/3p4/8/4N3/4K3 w - - 0 1", "e2", "c3", -320},
      {"a quiet move to a safe square", "4k3/8/8/8/3p4/8/4N3/4K3 w - - 0 1", "e2", "g3", 0},
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", 100},
      {"promotion on a free square", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7", "b8", 950 - 100},
      {"the king may not take a defended piece", "4k3/8/8/3r4/8/2p5/8/4K3 b - - 0 1", "d5", "d2", 0},
      {"queen takes a pawn defended twice", "4k3/2n5/4b3/3p4/8/8/8/3QK3 w - - 0 1", "d1", "d5", 100 - 950},
  };
  InitEngineForTests();
  for (const Case &c : cases) {
    SetUpPosition(c.fen);
    Move m = FindMove(c.from, c.to);
    EXPECT_EQ(StaticExchange(m), c.value) << c.what;
  }
}

TEST(StrongParts, QuietMoveExchangeAfterTheMoveAgreesWithTheOneBefore) {
  static const char *const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "3rk3/8/1b6/3p4/8/2N2Q2/3R4/3RK2R w K - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
      "4k3/2n5/4b3/3p4/8/8/8/3QK3 w - - 0 1",
  };
  InitEngineForTests();
  int nrQuiet = 0, nrSacrifices = 0;
  for (const char *fen : fens) {
    SetUpPosition(fen);
    for (const Move &m : LegalMoves()) {
      if (!IsQuiet(m)) continue;
      int before = StaticExchange(m);
      MakeMove(m);
      int after = QuietMoveExchange(m);
      UnmakeMove();
      EXPECT_EQ(after, before) << fen << " " << MoveCoordinates(m);
      nrQuiet++;
      nrSacrifices += before < 0;
    }
  }
  EXPECT_GE(nrQuiet, 150);
  EXPECT_GE(nrSacrifices, 40);
}

TEST(StrongParts, GivesCheckAgreesWithTheBoardAfterTheMove) {
  static const char *const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
      "4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1",
  };
  InitEngineForTests();
  int checks = 0;
  for (const char *fen : fens) {
    SetUpPosition(fen);
    std::vector<Move> moves = LegalMoves();
    for (const Move &m : moves) {
      bool predicted = GivesCheck(m);
      MakeMove(m);
      bool actual = IsInCheck();
      UnmakeMove();
      EXPECT_EQ(predicted, actual) << fen << " " << MoveCoordinates(m);
      checks += actual;
    }
  }
  EXPECT_GE(checks, 5);
}

TEST(StrongParts, PackedMovesComeBackWhole) {
  static const char *const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
  };
  InitEngineForTests();
  for (const char *fen : fens) {
    SetUpPosition(fen);
    std::vector<Move> moves = LegalMoves();
    std::set<uint16_t> codes;
    for (const Move &m : moves) {
      uint16_t code = PackMove(m);
      codes.insert(code);
      EXPECT_TRUE(IsSameMove(UnpackMove(code), m)) << fen << " " << MoveCoordinates(m);
    }
    EXPECT_EQ(codes.size(), moves.size()) << fen;
  }
}

TEST(StrongParts, TableMateScoresFollowTheDistanceFromTheRoot) {
  struct Case {
    int score;      // at the storing node, from the root
    int storePly;
    int probePly;
    int expected;
  };
  static const Case cases[] = {
      {MATE_VALUE - 7, 3, 3, MATE_VALUE - 7},    // the same distance
      {MATE_VALUE - 7, 3, 5, MATE_VALUE - 9},    // met two plies deeper: the mate is two plies further
      {MATE_VALUE - 9, 5, 1, MATE_VALUE - 5},    // met nearer the root
      {-MATE_VALUE + 6, 6, 2, -MATE_VALUE + 2},  // being mated
      {-MATE_VALUE + 6, 6, 8, -MATE_VALUE + 8},
      {150, 3, 9, 150},                          // other scores are not moved
  };
  InitEngineForTests();
  SetUpPosition("startpos");
  StrongTable &table = TestTable();
  for (const Case &c : cases) {
    ClearStrongTable(table);
    uint64_t key = PositionKey();
    Move m = FindMove("e2", "e4");
    StoreStrongTable(table, key, 5, c.score, 12, TT_BOUND_EXACT, m, c.storePly);
    TableHit hit = ProbeStrongTable(table, key, c.probePly);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.score, c.expected) << c.score << " " << c.storePly << " " << c.probePly;
    EXPECT_EQ(hit.depth, 5);
    EXPECT_EQ(hit.eval, 12);
    EXPECT_TRUE(IsSameMove(hit.move, m));
  }
}

TEST(StrongParts, AStoredMoveThatIsNotLegalHereIsRefused) {
  InitEngineForTests();
  SetUpPosition("startpos");
  StrongTable &table = TestTable();
  ClearStrongTable(table);
  uint64_t key = PositionKey();
  Move m = FindMove("e2", "e4");
  StoreStrongTable(table, key, 3, 10, 10, TT_BOUND_LOWER, m, 0);
  SetUpPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1");  // another position meets the same entry
  TableHit hit = ProbeStrongTable(table, key, 0);
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.move.from, 0);
}

// Every legal move comes once, the table move first. Once the search sets skipQuiets (before
// the first move or after a few), the picker hands out what it had handed out, then only the
// moves that capture, promote or give check, each once: no killer, counter-move, quiet move or
// quiet evasion that gives no check comes after it, and each of those is counted as dropped.
TEST(StrongParts, ThePickerHandsOutEveryLegalMoveOnce) {
  struct Case {
    const char *fen;
    const char *table;     // the table move, "" for none
    const char *killer;    // a killer, legal or not here
    const char *counter;   // the counter-move, "" for none
  };
  static const Case cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e2a6", "a1b1", "e1g1"},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", "", "g1h1", ""},  // in check
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", "h2h3", ""},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", "d7c8", "e1g1", "c4b3"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", "e8c8", "a8b8", "h8h4"},
      {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "", "e1d1", ""},  // in check
      {"4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1", "e1f1", "", ""},  // in check, a quiet table move
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "", "a1a2", "h1h2"},  // two quiet checks
      {"8/8/8/7k/8/8/2B5/K6r w - - 0 1", "", "", ""},            // in check, a blocking check
  };
  static const int skipPoints[] = {-1, 0, 1, 2, 4, 8};  // moves handed out before skipQuiets
  InitEngineForTests();
  int16_t butterfly[64][64] = {};
  butterfly[12][28] = 500;
  HistoryView history = {butterfly, {nullptr, nullptr}};
  Move none = {0, 0, 0, 0, 0};
  for (const Case &c : cases)
    for (int skipAfter : skipPoints) {
      SCOPED_TRACE(std::string(c.fen) + ", skipQuiets after " + std::to_string(skipAfter) + " moves");
      SetUpPosition(c.fen);
      Move tableMove = *c.table ? FindMove(c.table, c.table + 2) : none;
      Move killers[2] = {none, none};
      if (*c.killer) killers[0] = Move{SquareNamed(c.killer), SquareNamed(c.killer + 2), 0, 0, 0};
      Move counter = *c.counter ? FindMove(c.counter, c.counter + 2) : none;
      MovePicker picker;
      if (IsInCheck())
        InitEvasionPicker(picker, tableMove, history);
      else
        InitMainPicker(picker, tableMove, killers, counter, history);
      std::multiset<std::string> picked, before;
      Move m;
      int handedOut = 0, dropped = 0;
      for (;;) {
        if (handedOut == skipAfter) picker.skipQuiets = true;
        bool more = NextMove(picker, m);
        dropped += picker.nrSkipped;
        picker.nrSkipped = 0;
        if (!more) break;
        if (handedOut == 0 && tableMove.from) {
          EXPECT_TRUE(IsSameMove(m, tableMove));
        }
        if (handedOut < skipAfter) before.insert(MoveCoordinates(m));
        handedOut++;
        picked.insert(MoveCoordinates(m));
      }
      std::multiset<std::string> expected = before;
      int droppable = 0;
      for (const Move &legal : LegalMoves()) {
        std::string text = MoveCoordinates(legal);
        if (before.count(text)) continue;
        if (skipAfter < 0 || !IsQuiet(legal) || GivesCheck(legal) || (IsSameMove(legal, tableMove) && skipAfter == 0))
          expected.insert(text);
        else
          droppable++;
      }
      EXPECT_EQ(picked, expected);
      EXPECT_EQ(dropped, droppable);
    }
}

TEST(StrongParts, CapturesThatWinComeBeforeQuietMovesAndLosingOnesAfter) {
  InitEngineForTests();
  // Qxd5 loses the queen for a pawn, exd5 wins a pawn.
  SetUpPosition("4k3/2n5/8/3p4/4P3/8/8/3QK3 w - - 0 1");
  int16_t butterfly[64][64] = {};
  HistoryView history = {butterfly, {nullptr, nullptr}};
  Move none = {0, 0, 0, 0, 0};
  Move killers[2] = {none, none};
  MovePicker picker;
  InitMainPicker(picker, none, killers, none, history);
  std::vector<std::string> order;
  Move m;
  while (NextMove(picker, m)) order.push_back(MoveCoordinates(m));
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "e4d5");
  EXPECT_EQ(order.back(), "d1d5");
}

TEST(StrongParts, TheQuiescencePickerAddsTheQuietChecksOnlyWhenAsked) {
  // The captures and queen promotions always; with the quiet checks, every quiet move after
  // which the other king stands in check (discovered checks and castling into check included).
  static const char *const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1",
      "3k4/8/8/8/8/8/3B4/3RK3 w - - 0 1",           // the bishop's moves uncover the rook
      "5k2/8/8/8/8/8/8/4K2R w K - 0 1",             // castling checks with the rook
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  };
  InitEngineForTests();
  for (const char *fen : fens)
    for (bool quietChecks : {false, true}) {
      SetUpPosition(fen);
      std::multiset<std::string> expected;
      for (const Move &m : LegalMoves()) {
        bool tactical = (m.captured && !m.promotion) || (m.promotion & QUEEN);
        MakeMove(m);
        bool checks = IsInCheck();
        UnmakeMove();
        if (tactical || (quietChecks && IsQuiet(m) && checks)) expected.insert(MoveCoordinates(m));
      }
      Move none = {0, 0, 0, 0, 0};
      MovePicker picker;
      InitQuiescencePicker(picker, none, quietChecks);
      std::multiset<std::string> picked;
      Move m;
      while (NextMove(picker, m)) picked.insert(MoveCoordinates(m));
      EXPECT_EQ(picked, expected) << fen << (quietChecks ? " with quiet checks" : "");
    }
}

TEST(StrongParts, TheTimePlanNeverUsesUpTheClock) {
  struct Case {
    const char *what;
    int64_t timeLeftMs, incrementMs;
    int movesToGo;
  };
  static const Case cases[] = {
      {"ten seconds, a tenth a move", 10000, 100, 0},
      {"a few hundred ms and an increment", 300, 100, 0},
      {"almost nothing left", 40, 0, 0},
      {"the last move before the control", 2000, 0, 1},
      {"40 moves in five minutes", 300000, 0, 40},
      {"an hour left, a far control", 3600000, 0, 60},
  };
  for (const Case &c : cases) {
    StrongLimits limits = {};
    limits.clock = true;
    limits.timeLeftMs = c.timeLeftMs;
    limits.incrementMs = c.incrementMs;
    limits.movesToGo = c.movesToGo;
    limits.overheadMs = MOVE_OVERHEAD_MS;
    TimePlan plan = PlanTime(limits);
    EXPECT_TRUE(plan.limited) << c.what;
    EXPECT_GE(plan.hardMs, 1) << c.what;
    EXPECT_LE(plan.softMs, plan.hardMs) << c.what;
    EXPECT_LT(plan.hardMs, c.timeLeftMs > 2 * MOVE_OVERHEAD_MS ? c.timeLeftMs - MOVE_OVERHEAD_MS : c.timeLeftMs)
        << c.what;
    SearchTrend unsettled = {0, 8, 100};
    EXPECT_LE(ScaledSoftMs(plan, unsettled), plan.hardMs) << c.what;
  }
}

TEST(StrongParts, TheSoftBudgetShrinksWhenStableAndGrowsWhenUnsettled) {
  TimePlan plan = {true, false, 1000, 4000};
  SearchTrend stable = {8, 0, 0}, plain = {1, 0, 0}, changing = {0, 2, 0}, falling = {2, 0, 80};
  EXPECT_LT(ScaledSoftMs(plan, stable), ScaledSoftMs(plan, plain));
  EXPECT_GT(ScaledSoftMs(plan, changing), ScaledSoftMs(plan, plain));
  EXPECT_GT(ScaledSoftMs(plan, falling), ScaledSoftMs(plan, plain));
  // An exact move time is used whole, however the search goes.
  TimePlan exact = {true, true, 800, 800};
  EXPECT_EQ(ScaledSoftMs(exact, stable), 800);
  EXPECT_EQ(ScaledSoftMs(exact, changing), 800);
}

TEST(StrongParts, TheSearchEndsAtTheHardLimitOnTheTestsClock) {
  struct Case {
    const char *what;
    StrongLimits limits;
  };
  StrongLimits moveTime = {};
  moveTime.moveTimeMs = 300;
  StrongLimits clock = {};
  clock.clock = true;
  clock.timeLeftMs = 1500;
  const Case cases[] = {{"a move time of 300 ms", moveTime}, {"1.5 s on the clock", clock}};
  InitEngineForTests();
  for (const Case &c : cases) {
    SetUpPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    ClearTestSearch();
    UseFakeClock(0, 1);  // every reading moves the clock on by a millisecond
    StrongRequest request = {};
    request.limits = c.limits;
    int32_t start = NowMs();
    StrongResult r = StrongSearch(request, TestTable(), TestWorker());
    int32_t used = NowMs() - start;
    UseWallClock();
    TimePlan plan = PlanTime(c.limits);
    EXPECT_TRUE(IsLegalMove(r.best)) << c.what;
    EXPECT_GE(r.depth, 1) << c.what;
    EXPECT_LE(used, plan.hardMs + 3) << c.what;
    EXPECT_TRUE(TestWorker().stopped || used >= plan.softMs * 6 / 10) << c.what;
  }
}

// The overhead is taken off once: a move time or a clock with an overhead plans as the same
// time without it, less the overhead; a short clock still leaves a few milliseconds.
TEST(StrongParts, TheTimePlanTakesTheOverheadOffOnce) {
  struct Case {
    const char *what;
    int64_t moveTimeMs, timeLeftMs, overheadMs;
    int64_t softMs, hardMs;  // the plan expected
  } cases[] = {
      {"a move time of 300 ms less 30", 300, 0, 30, 270, 270},
      {"a move time of 300 ms", 300, 0, 0, 300, 300},
      {"a move time below the overhead", 20, 0, 30, 1, 1},
      {"10 s less 30 ms on the clock", 0, 10000, 30, 278, 1592},
      {"9.97 s on the clock", 0, 9970, 0, 278, 1592},
      {"100 ms on the clock less 30", 0, 100, 30, 5, 10},
  };
  for (const Case &c : cases) {
    StrongLimits limits = {};
    limits.moveTimeMs = c.moveTimeMs;
    limits.clock = c.timeLeftMs > 0;
    limits.timeLeftMs = c.timeLeftMs;
    limits.overheadMs = c.overheadMs;
    TimePlan plan = PlanTime(limits);
    EXPECT_EQ(plan.softMs, c.softMs) << c.what;
    EXPECT_EQ(plan.hardMs, c.hardMs) << c.what;
  }
}

// A move's time counts from the arrival of the command that asked for it: a search that starts
// 300 ms after a move time of 400 ms was asked for has 100 ms left, on the test's clock.
TEST(StrongParts, TheMovesTimeCountsFromTheArrivalOfItsCommand) {
  struct Case {
    int32_t lateMs;  // the search starts this long after the command came
    bool fromStart;
  } cases[] = {{300, true}, {0, true}, {300, false}};
  InitEngineForTests();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.lateMs) + (c.fromStart ? " ms late, from the arrival" : " ms late, from the start"));
    SetUpPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    ClearTestSearch();
    UseFakeClock(10000, 5);  // every reading moves the clock on by 5 ms
    StrongRequest request = {};
    request.limits.moveTimeMs = 400;
    request.limits.fromStart = c.fromStart;
    request.limits.startMs = NowMs() - c.lateMs;
    int32_t start = NowMs();
    StrongResult r = StrongSearch(request, TestTable(), TestWorker());
    int32_t used = NowMs() - start;
    UseWallClock();
    EXPECT_TRUE(IsLegalMove(r.best));
    int32_t left = c.fromStart ? 400 - c.lateMs : 400;
    EXPECT_LE(used, left + 12);
    EXPECT_GE(used, left - 12);
  }
}

// A clock of a tenth of a second is still searched a few iterations deep, on the test's clock.
TEST(StrongParts, AShortClockStillSearchesSeveralIterations) {
  InitEngineForTests();
  SetUpPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  ClearTestSearch();
  UseFakeClock(0, 1);
  StrongRequest request = {};
  request.limits.clock = true;
  request.limits.timeLeftMs = 100;
  request.limits.overheadMs = 30;
  StrongResult r = StrongSearch(request, TestTable(), TestWorker());
  UseWallClock();
  EXPECT_TRUE(IsLegalMove(r.best));
  EXPECT_GE(r.depth, 2);
}

namespace {

// The ponder hit of a test: it comes once the test's clock reaches `hitAtMs`.
struct PonderHitAt {
  int32_t startMs, hitAtMs;
};

bool IsPonderHitTime(void *context) {
  const PonderHitAt &hit = *(const PonderHitAt *)context;
  return NowMs() - hit.startMs >= hit.hitAtMs;
}

}  // namespace

// A pondering search keeps no time limit until its ponder hit; then it is on the clock, and
// the time it pondered counts: it ends within the hard limit counted from its start, or at
// once when the hit came after it.
TEST(StrongParts, PonderingWaitsForTheHitAndThenCountsTheTimePondered) {
  StrongLimits limits = {};
  limits.clock = true;
  limits.timeLeftMs = 1500;
  limits.ponder = true;
  TimePlan plan = PlanTime(limits);
  ASSERT_TRUE(plan.limited);
  InitEngineForTests();
  for (int32_t hitAtMs : {plan.hardMs / 2, plan.hardMs * 3}) {
    SCOPED_TRACE(hitAtMs);
    SetUpPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    ClearTestSearch();
    UseFakeClock(0, 10);  // every reading moves the clock on by 10 ms
    PonderHitAt hit = {NowMs(), hitAtMs};
    StrongRequest request = {};
    request.limits = limits;
    request.output.ponderHit = IsPonderHitTime;
    request.output.context = &hit;
    StrongResult r = StrongSearch(request, TestTable(), TestWorker());
    int32_t used = NowMs() - hit.startMs;
    UseWallClock();
    EXPECT_TRUE(IsLegalMove(r.best));
    EXPECT_GE(used, hitAtMs) << "the search ended before the ponder hit";
    EXPECT_LE(used, (hitAtMs > plan.hardMs ? hitAtMs : plan.hardMs) + 100);
  }
}
