// Perft: the number of leaves of the legal move tree below the current position, the last
// ply counted without writing its move list.
#include "board/perft.h"

#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_list.h"

// constants
constexpr int PERFT_POLL_DEPTH = 4;  // a stoppable divide asks its stop test above this depth

static uint64_t PerftUntilStopped(int depth, bool (*isStopped)(void *), void *context, bool &stopped);

// Counts the leaves at the given depth (1 or more) with the engine's own generator and
// make/unmake; the position is unchanged afterwards.
uint64_t Perft(int depth) {
  if (depth <= 1) return (uint64_t)CountLegalMoves();
  MoveList list;
  GenerateMoves(list);
  uint64_t nodes = 0;
  for (int i = 0; i < list.count; i++) {
    MakeMove(list.moves[i]);
    nodes += Perft(depth - 1);
    UnmakeMove();
  }
  ReleaseMoveList(list);
  return nodes;
}

// Counts the leaves as Perft does, asking isStopped before each subtree deeper than
// PERFT_POLL_DEPTH; once it says yes, sets `stopped` and returns a part of the count.
static uint64_t PerftUntilStopped(int depth, bool (*isStopped)(void *), void *context, bool &stopped) {
  if (depth <= PERFT_POLL_DEPTH) return Perft(depth);
  if (stopped || isStopped(context)) {
    stopped = true;
    return 0;
  }
  MoveList list;
  GenerateMoves(list);
  uint64_t nodes = 0;
  for (int i = 0; i < list.count && !stopped; i++) {
    MakeMove(list.moves[i]);
    nodes += PerftUntilStopped(depth - 1, isStopped, context, stopped);
    UnmakeMove();
  }
  ReleaseMoveList(list);
  return nodes;
}

// The divide of depth (1 or more): each legal move of the position with the leaves below it,
// told to `line` in the generator's order; returns the total. isStopped, when not null, is
// asked now and then; once it says yes the divide ends before the move being counted and
// returns the total of the moves told. The position is unchanged.
uint64_t PerftDivide(int depth, void (*line)(const Move &move, uint64_t leaves, void *context),
                     bool (*isStopped)(void *context), void *context) {
  MoveList list;
  GenerateMoves(list);
  uint64_t total = 0;
  bool stopped = false;
  for (int i = 0; i < list.count; i++) {
    MakeMove(list.moves[i]);
    uint64_t n = depth == 1 ? 1 : isStopped ? PerftUntilStopped(depth - 1, isStopped, context, stopped) : Perft(depth - 1);
    UnmakeMove();
    if (stopped) break;
    line(list.moves[i], n, context);
    total += n;
  }
  ReleaseMoveList(list);
  return total;
}
