// The strong-style search: iterative deepening with aspiration windows over a principal
// variation search with pruning, reductions and extensions, and a quiescence search below it.
// Folder strong/, the strong style: its search, evaluation, table and threads, with the state in
// records one search owns. It includes only board/ and never classic/.
#pragma once

// includes
#include "strong/request.h"
#include "strong/table.h"
#include "strong/worker.h"

// operations
void InitStrongSearch();
StrongResult StrongSearch(const StrongRequest &request, StrongTable &table, SearchWorker &worker);
void PrepareStrongSearch(StrongTable &table);
StrongResult SearchFromRoot(const StrongRequest &request, StrongTable &table, SearchWorker &worker);
