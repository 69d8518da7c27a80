// The playing style in force and its search, for both front ends: the search that finds the
// engine's moves (classic or strong), the strong style's table, workers and thread count, and
// the strong search's limits and scores in the classic terms the game policy reads.
#pragma once

// includes
#include <cstddef>

#include "classic/search.h"
#include "strong/request.h"
#include "strong/table.h"
#include "strong/worker.h"

// types
// How a front end hears the strong style's search that SearchInStyle runs: a line after every
// iteration (with the request it belongs to), and while `pondering`, the ponder-hit test.
struct StyleOutput {
  void (*strongLine)(const SearchRequest &request, const StrongReport &report);
  bool pondering;
  bool (*ponderHit)(void *context);
};

// operations
SearchOutcome SearchInStyle(const SearchRequest &request, const StyleOutput &style, Move &best, int16_t &score);
StrongLimits ShellStrongLimits(const SearchRequest &request);
int ClassicScaleScore(int score);
void SetStrongThreads(int count);
size_t AllocateStrongTable(StrongTable &table, size_t megabytes);
int StrongThreadCount();
bool PrepareStrongState(size_t megabytes, bool clear);
void FreeStrongState();
void PrepareStyleTables();
StrongTable &StrongStyleTable();
SearchWorker **StrongStyleWorkers();
