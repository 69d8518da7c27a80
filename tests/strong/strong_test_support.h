// Helpers of the strong-style tests: a table and a worker for in-process searches, a search of
// the position on the board to a depth, and the fixture of a test run with each evaluation.
#pragma once

// includes
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "strong/search.h"

// types
// A test of the strong search run once with each of its evaluations, the parameter being Use
// NNUE: the engine starts, the parameter's evaluation is put in use (a test of the network is
// skipped in a build without one), and Use NNUE is put back after the test.
class StrongEvaluationTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override;
  void TearDown() override;
  int32_t savedUse = 0;
};

// operations
// The evaluation of a StrongEvaluationTest's parameter as its name: "HandWritten" or "Network".
std::string EvaluationName(const testing::TestParamInfo<bool> &info);

// The tests' table (1 MB) and worker, emptied.
StrongTable &TestTable();
SearchWorker &TestWorker();
void ClearTestSearch();

// A depth-only search of the position on the board with the tests' table and worker.
StrongResult SearchToDepth(int depth);

// True when `move` is one of the moves generated in the position on the board.
bool IsGenerated(const Move &move);

// Moves the position on the board to game ply `ply` with `quietPlies` plies since the last
// capture or pawn move, as if the game had gone on that long (the plies between hold no keys).
void MoveToPly(int ply, int quietPlies);
