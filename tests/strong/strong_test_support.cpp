// The tests' table and worker for strong-style searches.
#include "strong_test_support.h"

#include "board/board.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "strong/nnue.h"
#include "support.h"

void StrongEvaluationTest::SetUp() {
  InitEngineForTests();  // the first start chooses the default evaluation; the parameter comes after it
  // Saved before the skip below, because TearDown runs for a skipped test too and puts this value
  // back.
  savedUse = useNnue;
  useNnue = GetParam();
  if (GetParam() && !IsNnueInUse()) GTEST_SKIP() << "this build has no network";
}

void StrongEvaluationTest::TearDown() { useNnue = savedUse; }

std::string EvaluationName(const testing::TestParamInfo<bool> &info) { return info.param ? "Network" : "HandWritten"; }

StrongTable &TestTable() {
  static StrongTable table;
  // Allocated on the first call only; later calls keep the stored entries, which is how one search
  // can build on another.
  if (!table.buckets) ResizeStrongTable(table, 1);
  return table;
}

SearchWorker &TestWorker() {
  static SearchWorker *worker = new SearchWorker;
  return *worker;
}

void ClearTestSearch() {
  ClearStrongTable(TestTable());
  ClearWorker(TestWorker());
}

StrongResult SearchToDepth(int depth) {
  StrongRequest request = {};
  request.limits.depth = depth;
  return StrongSearch(request, TestTable(), TestWorker());
}

void MoveToPly(int ply, int quietPlies) {
  int p = gamePly;
  castlingRights[ply] = castlingRights[p];
  enPassantSquare[ply] = enPassantSquare[p];
  hashKeyHistory[ply] = hashKeyHistory[p];
  // The count is kept as a distance: ply 200 with 99 quiet plies gives 101.
  lastIrreversiblePly[ply] = (int16_t)(ply - quietPlies);
  // Blanks the skipped plies, so that keys left there by an earlier line can't pass for
  // repetitions.
  for (int i = p + 1; i < ply; i++) hashKeyHistory[i] = HashKey{0, 0};
  gamePly = (uint16_t)ply;
}

bool IsGenerated(const Move &move) {
  MoveList list;
  GenerateMoves(list);
  bool found = false;
  for (int i = 0; i < list.count; i++) found = found || IsSameMove(list.moves[i], move);
  // Released before returning, since the thread tests expect moveListsAllocated to be 0.
  ReleaseMoveList(list);
  return found;
}
