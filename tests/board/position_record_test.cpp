// The position is each thread's own: a thread that loads a saved position plays on an exact
// copy of it, game history included, and the thread that saved it keeps its own untouched.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "board/board.h"
#include "board/draw_rules.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/perft.h"
#include "classic/search.h"
#include "support.h"

namespace {

// What a thread saw of a loaded position.
struct LoadedView {
  bool consistent;
  HashKey key;
  uint64_t leaves;
  bool drawn;
  uint16_t listsLeft;
};

// Loads `record` on a new thread, counts its tree to `depth` and then walks a few plies away
// from it there (not taken back); then the thread ends.
LoadedView ViewOnAnotherThread(const PositionRecord &record, int depth) {
  LoadedView view = {};
  std::thread helper([&] {
    LoadPosition(record);
    view.consistent = BoardIsConsistent();
    view.key = hashKeyHistory[gamePly];
    view.drawn = IsDrawn(0);
    view.leaves = Perft(depth);
    for (int ply = 0; ply < 6; ply++) {
      MoveList list;
      GenerateMoves(list);
      if (list.count == 0) break;
      MakeMove(list.moves[list.count - 1]);
      ReleaseMoveList(list);
    }
    view.listsLeft = moveListsAllocated;
    FreeMoveBlocks();
  });
  helper.join();
  return view;
}

}  // namespace

TEST(PositionRecord, ALoadedPositionCountsTheSameTreeOnAnotherThread) {
  InitBoardForTests();
  std::unique_ptr<PositionRecord> record(new PositionRecord);
  for (const TreeCase &c : treeCases) {
    SetUpPosition(c.fen);
    HashKey before = hashKeyHistory[gamePly];
    uint16_t ply = gamePly;
    SavePosition(*record);
    LoadedView view = ViewOnAnotherThread(*record, c.depth);
    EXPECT_TRUE(view.consistent) << c.name;
    EXPECT_TRUE(IsSameKey(view.key, before)) << c.name;
    EXPECT_EQ(view.leaves, c.leaves) << c.name;
    EXPECT_EQ(view.listsLeft, 0) << c.name;
    // The other thread's moves did not touch this thread's position.
    EXPECT_EQ(gamePly, ply) << c.name;
    EXPECT_TRUE(IsSameKey(hashKeyHistory[gamePly], before)) << c.name;
    EXPECT_TRUE(BoardIsConsistent()) << c.name;
  }
}

TEST(PositionRecord, TheGameHistoryTravelsWithThePosition) {
  InitBoardForTests();
  std::unique_ptr<PositionRecord> record(new PositionRecord);
  // The knights go out and back: the start position stands for the second time, a repetition
  // (for a search from the game's start) that only the history of the game shows.
  SetUpLine("startpos", "g1f3 g8f6 f3g1 f6g8");
  ASSERT_TRUE(IsDrawn(0));
  SavePosition(*record);
  LoadedView repeated = ViewOnAnotherThread(*record, 2);
  EXPECT_TRUE(repeated.drawn);
  EXPECT_EQ(repeated.leaves, 400u);
  // Another knight move makes a position that has not stood before, on either thread.
  PlayLine("b1c3");
  ASSERT_FALSE(IsDrawn(0));
  SavePosition(*record);
  EXPECT_FALSE(ViewOnAnotherThread(*record, 1).drawn);
}

TEST(PositionRecord, ANewThreadStartsWithoutAPosition) {
  InitBoardForTests();
  SetUpPosition("startpos");
  int pieces = -1;
  std::thread fresh([&] { pieces = nrPieces[WHITE] + nrPieces[BLACK]; });
  fresh.join();
  EXPECT_EQ(pieces, 0);
  EXPECT_EQ(nrPieces[WHITE] + nrPieces[BLACK], 32);
}
