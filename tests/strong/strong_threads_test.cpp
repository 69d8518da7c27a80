// The strong search on several threads: legal moves from a table of positions, the main
// thread's iterations reported in order, a stop that ends every thread, the position of the
// calling thread left as it was, one thread searching exactly as the plain search does, and two
// searches at once on two threads each searching as it does alone.
// Several threads over one table search differently from run to run, so the node counts of
// such a search are never compared.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "engine/style.h"
#include "settings/settings.h"
#include "strong/search.h"
#include "strong/threads.h"
#include "strong_test_support.h"
#include "support.h"

namespace {

// Workers for a search on `count` threads, cleared, with the table of the tests.
// The helpers of a search may still wind down after it returns, so the workers outlive them.
struct ThreadWorkers {
  std::vector<std::unique_ptr<SearchWorker>> owned;
  std::vector<SearchWorker *> workers;
  ~ThreadWorkers() { WaitForHelperThreads(); }
};

void MakeWorkers(ThreadWorkers &w, int count) {
  for (int i = 0; i < count; i++) {
    w.owned.emplace_back(new SearchWorker);
    ClearWorker(*w.owned.back());
    w.workers.push_back(w.owned.back().get());
  }
}

// The stop test of the stop case: says stop at its `stopAt`th question.
struct StopAfter {
  int asked;
  int stopAt;
};

bool StopWhenAsked(void *context) {
  StopAfter &s = *(StopAfter *)context;
  return ++s.asked >= s.stopAt;
}

// The reporter of the report case: keeps the depth and nodes of every iteration.
struct Iterations {
  std::vector<int> depths;
  std::vector<uint64_t> nodes;
};

void KeepIteration(void *context, const StrongReport &report) {
  Iterations &it = *(Iterations *)context;
  it.depths.push_back(report.depth);
  it.nodes.push_back(report.nodes);
}

const char *const threadPositions[] = {
    "startpos",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",        // mate in one
    "k7/8/1K6/8/8/8/8/7R b - - 0 1",            // mated in one after the only move
    "8/8/8/4k3/8/8/3PK3/8 w - - 0 1",           // pawn endgame, where the threads race deep
};

}  // namespace

TEST(StrongThreads, EveryThreadCountGivesALegalMoveAndItsReply) {
  InitEngineForTests();
  for (int threads : {2, 3, 4}) {
    ThreadWorkers w;
    MakeWorkers(w, threads);
    for (const char *fen : threadPositions) {
      SCOPED_TRACE(std::string(fen) + " on " + std::to_string(threads) + " threads");
      SetUpPosition(fen);
      HashKey key = hashKeyHistory[gamePly];
      uint16_t ply = gamePly;
      ClearStrongTable(TestTable());
      StrongRequest request = {};
      request.limits.depth = 7;
      StrongResult r = StrongSearchOnThreads(request, TestTable(), w.workers.data(), threads);
      WaitForHelperThreads();
      // The caller's position is as it was, and no thread kept a move list.
      EXPECT_EQ(gamePly, ply);
      EXPECT_TRUE(IsSameKey(hashKeyHistory[gamePly], key));
      EXPECT_TRUE(BoardIsConsistent());
      EXPECT_EQ(moveListsAllocated, 0);
      ASSERT_TRUE(IsGenerated(r.best));
      EXPECT_GE(r.depth, 1);
      if (r.ponder.from) {
        MakeMove(r.best);
        EXPECT_TRUE(IsGenerated(r.ponder));
        UnmakeMove();
      }
    }
  }
}

TEST(StrongThreads, TheMainThreadReportsEachIterationOnceInOrder) {
  InitEngineForTests();
  SetUpPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  ClearStrongTable(TestTable());
  ThreadWorkers w;
  MakeWorkers(w, 4);
  Iterations seen;
  StrongRequest request = {};
  request.limits.depth = 8;
  request.output.iterationDone = KeepIteration;
  request.output.context = &seen;
  StrongResult r = StrongSearchOnThreads(request, TestTable(), w.workers.data(), 4);
  ASSERT_EQ(seen.depths.size(), 8u);
  for (int d = 1; d <= 8; d++) EXPECT_EQ(seen.depths[d - 1], d);
  for (size_t i = 1; i < seen.nodes.size(); i++) EXPECT_GE(seen.nodes[i], seen.nodes[i - 1]);
  // The nodes are those of all threads: the helpers' on top of the main worker's own.
  EXPECT_GT(r.nodes, w.workers[0]->nodes);
  EXPECT_GE(seen.nodes.back(), w.workers[0]->nodes);
}

TEST(StrongThreads, AStopEndsEveryThreadWithAMove) {
  InitEngineForTests();
  for (int threads : {2, 4, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SetUpPosition("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    ClearStrongTable(TestTable());
    ThreadWorkers w;
    MakeWorkers(w, threads);
    // Without the stop the search would run to the deepest iteration; the stop test says stop
    // at its twelfth question (some 25000 nodes of the main thread).
    StopAfter stop = {0, 12};
    StrongRequest request = {};
    request.limits.infinite = true;
    request.output.shouldStop = StopWhenAsked;
    request.output.context = &stop;
    StrongResult r = StrongSearchOnThreads(request, TestTable(), w.workers.data(), threads);
    WaitForHelperThreads();
    EXPECT_EQ(stop.asked, 12);  // the main thread stopped at once and no helper asked the caller
    EXPECT_TRUE(IsGenerated(r.best));
    EXPECT_LT(r.depth, STRONG_MAX_DEPTH);
    for (int i = 0; i < threads; i++) EXPECT_TRUE(w.workers[i]->stopped) << "thread " << i;
    EXPECT_EQ(moveListsAllocated, 0);
  }
}

// The helper threads wait between searches: a search on as many threads as the last makes none,
// another number of threads makes a new set.
TEST(StrongThreads, HelpersAreMadeOnlyWhenTheThreadCountChanges) {
  InitEngineForTests();
  SetUpPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  ThreadWorkers w;
  MakeWorkers(w, 4);
  StrongRequest request = {};
  request.limits.depth = 5;
  struct Step {
    int threads;
    uint64_t made;  // helpers made by this search
  } steps[] = {{4, 3}, {4, 0}, {4, 0}, {3, 2}, {3, 0}, {1, 0}, {3, 0}, {4, 3}};
  StrongSearchOnThreads(request, TestTable(), w.workers.data(), 2);  // a pool of one helper to start
  for (const Step &step : steps) {
    uint64_t before = HelperThreadsStarted();
    StrongResult r = StrongSearchOnThreads(request, TestTable(), w.workers.data(), step.threads);
    EXPECT_TRUE(IsGenerated(r.best));
    EXPECT_EQ(HelperThreadsStarted() - before, step.made) << step.threads << " threads";
  }
}

// The move goes back as soon as the main search has decided, even while a helper has not yet
// wound down (as on a busy machine, when it is not scheduled); the next change of the table
// waits for it.
TEST(StrongThreads, TheMoveDoesNotWaitForASlowHelper) {
  InitEngineForTests();
  SetUpPosition("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
  ThreadWorkers w;
  MakeWorkers(w, 4);
  ClearStrongTable(TestTable());
  StrongRequest request = {};
  request.limits.depth = 6;
  // The board is the test thread's own, so the search runs here; a watchdog lets the helpers go
  // after a minute, so that a search that waits for them ends all the same.
  HoldHelperThreads(true);
  std::promise<void> searched;
  std::future<void> done = searched.get_future();
  std::atomic<bool> timedOut{false};
  std::thread watchdog([&] {
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) timedOut = true;
    HoldHelperThreads(false);
  });
  StrongResult r = StrongSearchOnThreads(request, TestTable(), w.workers.data(), 4);
  searched.set_value();
  watchdog.join();
  EXPECT_FALSE(timedOut) << "the search waited for its helpers before it gave its move";
  EXPECT_TRUE(IsGenerated(r.best));
  WaitForHelperThreads();  // the main search ended at its depth; each helper was told to stop
  for (int i = 1; i < 4; i++) EXPECT_TRUE(w.workers[i]->stopped) << "helper " << i;
}

TEST(StrongThreads, OneThreadSearchesExactlyAsThePlainSearch) {
  InitEngineForTests();
  ThreadWorkers w;
  MakeWorkers(w, 1);
  for (const char *fen : threadPositions) {
    SCOPED_TRACE(fen);
    SetUpPosition(fen);
    ClearTestSearch();
    StrongResult plain = SearchToDepth(8);
    SetUpPosition(fen);  // a search leaves the piece lists in another order, and with it the moves
    ClearStrongTable(TestTable());
    ClearWorker(*w.workers[0]);
    StrongRequest request = {};
    request.limits.depth = 8;
    StrongResult one = StrongSearchOnThreads(request, TestTable(), w.workers.data(), 1);
    EXPECT_EQ(one.nodes, plain.nodes);
    EXPECT_EQ(one.score, plain.score);
    EXPECT_TRUE(IsSameMove(one.best, plain.best));
    EXPECT_EQ(one.depth, plain.depth);
  }
}

// Two searches at once, each on a thread of its own with its own table and worker, search exactly
// as each does alone afterwards: neither reads what the other writes, not even when they are the
// first searches of the process.
TEST(StrongThreads, TwoSearchesAtOnceSearchAsEachAlone) {
  InitEngineForTests();
  struct Side {
    std::unique_ptr<PositionRecord> root{new PositionRecord};
    std::unique_ptr<SearchWorker> worker{new SearchWorker};
    StrongTable table = {};
    StrongResult result = {};
  };
  Side sides[2];
  const char *const fens[2] = {threadPositions[1], threadPositions[4]};
  for (int i = 0; i < 2; i++) {
    SetUpPosition(fens[i]);
    SavePosition(*sides[i].root);
    ASSERT_TRUE(ResizeStrongTable(sides[i].table, 1));
  }
  auto search = [](Side *side) {
    LoadPosition(*side->root);
    ClearStrongTable(side->table);
    ClearWorker(*side->worker);
    StrongRequest request = {};
    request.limits.depth = 8;
    side->result = StrongSearch(request, side->table, *side->worker);
  };
  auto searchOnThread = [&search](Side *side) {
    search(side);
    FreeMoveBlocks();
  };
  std::thread first(searchOnThread, &sides[0]), second(searchOnThread, &sides[1]);
  first.join();
  second.join();
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(fens[i]);
    StrongResult together = sides[i].result;
    search(&sides[i]);
    EXPECT_EQ(together.nodes, sides[i].result.nodes);
    EXPECT_EQ(together.score, sides[i].result.score);
    EXPECT_TRUE(IsSameMove(together.best, sides[i].result.best));
    FreeStrongTable(sides[i].table);
  }
}

TEST(StrongThreads, TheInterfacesCountHoldsOverTheSettingsFile) {
  InitEngineForTests();
  EXPECT_EQ(StrongThreadCount(), 1);
  testing::internal::CaptureStdout();
  ApplyKey("strong_threads", "3");
  EXPECT_EQ(StrongThreadCount(), 3);
  ApplyKey("strong_threads", "500");
  EXPECT_EQ(StrongThreadCount(), MAX_SEARCH_THREADS);
  SetStrongThreads(5);
  ApplyKey("strong_threads", "2");  // a new game reads the file again: the interface's 5 holds
  EXPECT_EQ(StrongThreadCount(), 5);
  SetStrongThreads(0);
  EXPECT_EQ(StrongThreadCount(), 1);
  SetStrongThreads(1000);
  EXPECT_EQ(StrongThreadCount(), MAX_SEARCH_THREADS);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Contains(out, "\n[morvala] strong style threads = 3\n")) << out;
}
