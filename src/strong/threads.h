// The strong search on several threads over one shared table: every thread searches the same
// root with its own worker and its own copy of the position, the helpers at staggered depths,
// and the main thread (the caller's) decides the move, reports the iterations and owns the
// clock; when it ends, every helper is told to end, and the move goes back without waiting.
#pragma once

// includes
#include "strong/request.h"
#include "strong/table.h"
#include "strong/worker.h"

// constants
constexpr int MAX_SEARCH_THREADS = 64;

// operations
// Whether helper `helperIndex` (1..) leaves iteration `depth` out, so that the helpers spread
// over the depths instead of racing through the same ones: helper i runs in blocks of
// 1 + log2(i) iterations, searching one block and skipping the next, each helper at its own
// phase. Helper 1 searches 1, 3, 5, ...; helper 2 searches 1, 2, 3, 6, 7, 10, 11, ...; the first
// iteration is never left out, and index 0 (the main search) leaves none out.
inline bool HelperSkipsDepth(int helperIndex, int depth) {
  if (helperIndex == 0 || depth == 1) return false;
  int block = 32 - __builtin_clz((unsigned)helperIndex);
  return (depth + helperIndex) / block % 2 == 1;
}

StrongResult StrongSearchOnThreads(const StrongRequest &request, StrongTable &table, SearchWorker *const workers[],
                                   int nrThreads);
void WaitForHelperThreads();
uint64_t HelperThreadsStarted();
void HoldHelperThreads(bool hold);
