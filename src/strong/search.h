// The strong-style search: iterative deepening with aspiration windows over a principal
// variation search with pruning, reductions and extensions, and a quiescence search below it.
#pragma once

// includes
#include "strong/request.h"
#include "strong/table.h"
#include "strong/worker.h"

// operations
StrongResult StrongSearch(const StrongRequest &request, StrongTable &table, SearchWorker &worker);
void PrepareStrongSearch(StrongTable &table);
StrongResult SearchFromRoot(const StrongRequest &request, StrongTable &table, SearchWorker &worker);
