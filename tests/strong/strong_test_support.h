// Helpers of the strong-style tests: a table and a worker for in-process searches, and a
// search of the position on the board to a depth.
#pragma once

// includes
#include "strong/search.h"

// operations
// The tests' table (1 MB) and worker, emptied.
StrongTable &TestTable();
SearchWorker &TestWorker();
void ClearTestSearch();

// A depth-only search of the position on the board with the tests' table and worker.
StrongResult SearchToDepth(int depth);

// Moves the position on the board to game ply `ply` with `quietPlies` plies since the last
// capture or pawn move, as if the game had gone on that long (the plies between hold no keys).
void MoveToPly(int ply, int quietPlies);
