// Lazy SMP: the helper threads of a strong search, each on its own copy of the position and with
// its own worker, sharing the table with the main search on the caller's thread, and the one
// flag that ends them all. The helpers live in a pool: they wait between searches and are made
// anew only when the number of threads changes.
#include "strong/threads.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "board/board.h"
#include "board/move_list.h"
#include "strong/search.h"
#include "strong/skill.h"

struct SharedSearch;

// One thread of a search: its worker, the request it searches under, its node count as of its
// last poll (read by the main thread for the totals) and what it found.
struct SearchThread {
  SharedSearch *shared;
  SearchWorker *worker;
  StrongRequest request;
  std::atomic<uint64_t> nodes;
  StrongResult result;
};

// What the threads of one search share: the caller's request, the stop flag and the threads.
struct SharedSearch {
  const StrongRequest *outer;
  const PositionRecord *root;
  StrongTable *table;
  std::atomic<bool> stop;
  int nrThreads;
  SearchThread threads[MAX_SEARCH_THREADS];
};

// The helper threads and what they wait on: a new search (a new `generation`) or the end of
// the pool (`quit`, when the number of helpers changes). `running` counts the helpers still in
// the last search; the search and its root position stay here until they are all done.
struct HelperPool {
  std::mutex mutex;
  std::condition_variable wake;  // a search starts, or the pool ends
  std::condition_variable idle;  // the last helper of a search is done
  std::thread *threads[MAX_SEARCH_THREADS];
  int nrHelpers;
  uint64_t generation;
  int running;
  bool quit;
  bool held;                     // tests: helpers stay in their search until let go
  uint64_t nrStarted;            // helper threads made since the process began
  SharedSearch search;
  PositionRecord root;
};

static HelperPool *pool;  // made at the first search on several threads, never destroyed

static void RunHelper(SearchThread *t);
static void HelperLoop(int index);

// The nodes of every thread as of their last polls, the caller's own count taken as it is now.
static uint64_t TotalNodes(const SharedSearch &s) {
  uint64_t total = s.threads[0].worker->nodes;
  for (int i = 1; i < s.nrThreads; i++) total += s.threads[i].nodes.load(std::memory_order_relaxed);
  return total;
}

// A helper's stop test: it publishes its node count and ends when the main search has ended.
static bool HelperShouldStop(void *context) {
  SearchThread &t = *(SearchThread *)context;
  t.nodes.store(t.worker->nodes, std::memory_order_relaxed);
  return t.shared->stop.load(std::memory_order_relaxed);
}

// The main search's stop test: the caller's, and the node limit counted over all threads.
static bool MainShouldStop(void *context) {
  SharedSearch &s = *((SearchThread *)context)->shared;
  const StrongRequest &outer = *s.outer;
  if (outer.output.shouldStop && outer.output.shouldStop(outer.output.context)) return true;
  return outer.limits.nodes && TotalNodes(s) >= outer.limits.nodes;
}

// The main search's root moves and ponder hit are the caller's.
static void MainRootMove(void *context, const Move &move, int number, int depth) {
  const StrongOutput &outer = ((SearchThread *)context)->shared->outer->output;
  outer.rootMove(outer.context, move, number, depth);
}

static bool MainPonderHit(void *context) {
  const StrongOutput &outer = ((SearchThread *)context)->shared->outer->output;
  return outer.ponderHit(outer.context);
}

// The main search's iterations go to the caller's reporter with the nodes of all threads.
static void MainIterationDone(void *context, const StrongReport &report) {
  SharedSearch &s = *((SearchThread *)context)->shared;
  StrongReport total = report;
  total.nodes = TotalNodes(s);
  s.outer->output.iterationDone(s.outer->output.context, total);
}

// The body of a helper thread's search: the root position copied in, the search, and the
// thread's move blocks given back.
static void RunHelper(SearchThread *t) {
  LoadPosition(*t->shared->root);
  t->result = SearchFromRoot(t->request, *t->shared->table, *t->worker);
  t->nodes.store(t->worker->nodes, std::memory_order_relaxed);
  FreeMoveBlocks();
}

// A pool thread: waits for each new search, searches it as helper `index` (1..), says when it is
// done, and ends with the pool.
static void HelperLoop(int index) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(pool->mutex);
      pool->wake.wait(lock, [&] { return pool->quit || pool->generation != seen; });
      if (pool->quit) return;
      seen = pool->generation;
    }
    RunHelper(&pool->search.threads[index]);
    std::unique_lock<std::mutex> lock(pool->mutex);
    pool->idle.wait(lock, [] { return !pool->held; });
    if (--pool->running == 0) pool->idle.notify_all();
  }
}

// Waits until every helper of the last search is done with it; at once when none is searching.
// Whatever a search shares with its helpers (the table, the workers, the root) may change only
// after this.
void WaitForHelperThreads() {
  if (!pool) return;
  std::unique_lock<std::mutex> lock(pool->mutex);
  pool->idle.wait(lock, [] { return pool->running == 0; });
}

// The pool with `count` helpers: kept as it is when it has that many, else its helpers end and
// as many new ones start. The helpers are idle when this is called.
static void EnsureHelpers(int count) {
  if (!pool) pool = new HelperPool();
  if (pool->nrHelpers == count) return;
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->quit = true;
  }
  pool->wake.notify_all();
  for (int i = 0; i < pool->nrHelpers; i++) {
    pool->threads[i]->join();
    delete pool->threads[i];
  }
  pool->quit = false;
  pool->generation = 0;
  pool->nrHelpers = count;
  for (int i = 0; i < count; i++) pool->threads[i] = new std::thread(HelperLoop, i + 1);
  pool->nrStarted += count;
}

// Helper threads made since the process began (a pool keeps them from one search to the next).
uint64_t HelperThreadsStarted() { return pool ? pool->nrStarted : 0; }

// Tests: while held, a helper that ended its search does not count as done, as if it had not been
// scheduled yet; letting go ends the hold.
void HoldHelperThreads(bool hold) {
  if (!pool) pool = new HelperPool();
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->held = hold;
  }
  pool->idle.notify_all();
}

// Searches the position on the board with `nrThreads` threads (at most MAX_SEARCH_THREADS), the
// caller's among them, and `workers[i]` as the worker of thread i. Thread 0, the caller's,
// searches under the request itself (its limits, its reporter, its stop test) and its move is
// the result; the helpers search the same root without limits and are told to end as soon as
// it ends. The result goes back at once: the helpers wind down meanwhile, and the next search
// (or WaitForHelperThreads) waits for them. The result's nodes are those of all threads as of
// their last polls. One thread is exactly StrongSearch; a weakened request searches on the
// caller's thread alone (SearchAtSkill).
StrongResult StrongSearchOnThreads(const StrongRequest &request, StrongTable &table, SearchWorker *const workers[],
                                   int nrThreads) {
  if (nrThreads > MAX_SEARCH_THREADS) nrThreads = MAX_SEARCH_THREADS;
  WaitForHelperThreads();
  if (request.limits.weakened) return SearchAtSkill(request, table, *workers[0]);  // a level plays on one thread
  if (nrThreads <= 1) return StrongSearch(request, table, *workers[0]);
  // Step 1. What the threads share: the root position, the prepared table, the stop flag.
  EnsureHelpers(nrThreads - 1);
  SavePosition(pool->root);
  PrepareStrongSearch(table);
  SharedSearch *s = &pool->search;
  s->outer = &request;
  s->root = &pool->root;
  s->table = &table;
  s->stop.store(false);
  s->nrThreads = nrThreads;
  // Step 2. Each thread's request: the main one the caller's with the totals over all threads,
  // the helpers no limit but the stop flag (not even the depth: a helper that ran out of
  // iterations would sit idle while the main search finishes its last one).
  for (int i = 0; i < nrThreads; i++) {
    SearchThread &t = s->threads[i];
    t.shared = s;
    t.worker = workers[i];
    t.worker->helperIndex = i;
    t.worker->nodes = 0;
    t.nodes.store(0);
    t.request = StrongRequest{};
    t.request.limits.infinite = true;
    t.request.limits.searchMoves = request.limits.searchMoves;  // the same root moves
    t.request.limits.nrSearchMoves = request.limits.nrSearchMoves;
    t.request.output = {nullptr, HelperShouldStop, &t, nullptr, nullptr};
  }
  SearchThread &main = s->threads[0];
  main.request = request;
  const StrongOutput &outer = request.output;
  main.request.output = {outer.iterationDone ? MainIterationDone : nullptr, MainShouldStop, &main,
                         outer.rootMove ? MainRootMove : nullptr, outer.ponderHit ? MainPonderHit : nullptr};
  // Step 3. The helpers start, the main search runs on this thread, and its end ends theirs.
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->running = nrThreads - 1;
    pool->generation++;
  }
  pool->wake.notify_all();
  StrongResult result = SearchFromRoot(main.request, table, *main.worker);
  s->stop.store(true, std::memory_order_relaxed);
  // Step 4. The main search's move, with the nodes of all threads, without waiting for them.
  result.nodes = TotalNodes(*s);
  return result;
}
