// Lazy SMP: the helper threads of a strong search, each on its own copy of the position and with
// its own worker, sharing the table with the main search on the caller's thread, and the one
// flag that ends them all.
#include "strong/threads.h"

#include <atomic>
#include <thread>

#include "board/board.h"
#include "board/move_list.h"
#include "strong/search.h"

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

// The body of a helper thread: the root position copied in, the search, and the thread's move
// blocks given back before it ends.
static void RunHelper(SearchThread *t) {
  LoadPosition(*t->shared->root);
  t->result = SearchFromRoot(t->request, *t->shared->table, *t->worker);
  t->nodes.store(t->worker->nodes, std::memory_order_relaxed);
  FreeMoveBlocks();
}

// Searches the position on the board with `nrThreads` threads (at most MAX_SEARCH_THREADS), the
// caller's among them, and `workers[i]` as the worker of thread i. Thread 0, the caller's,
// searches under the request itself (its limits, its reporter, its stop test) and its move is
// the result; the helpers search the same root without limits and end as soon as it ends. The result's nodes are those of all threads. One thread is exactly StrongSearch.
StrongResult StrongSearchOnThreads(const StrongRequest &request, StrongTable &table, SearchWorker *const workers[],
                                   int nrThreads) {
  if (nrThreads > MAX_SEARCH_THREADS) nrThreads = MAX_SEARCH_THREADS;
  if (nrThreads <= 1) return StrongSearch(request, table, *workers[0]);
  // Step 1. What the threads share: the root position, the prepared table, the stop flag.
  PositionRecord *root = new PositionRecord;
  SavePosition(*root);
  PrepareStrongSearch(table);
  SharedSearch *s = new SharedSearch;
  s->outer = &request;
  s->root = root;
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
  std::thread *helpers = new std::thread[nrThreads - 1];
  for (int i = 1; i < nrThreads; i++) helpers[i - 1] = std::thread(RunHelper, &s->threads[i]);
  StrongResult result = SearchFromRoot(main.request, table, *main.worker);
  s->stop.store(true, std::memory_order_relaxed);
  for (int i = 1; i < nrThreads; i++) helpers[i - 1].join();
  delete[] helpers;
  // Step 4. The main search's move, with the nodes of all threads.
  result.nodes = TotalNodes(*s);
  delete s;
  delete root;
  return result;
}
