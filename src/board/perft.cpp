// Perft: the number of leaves of the legal move tree below the current position, the last
// ply counted without writing its move list.
#include "board/perft.h"

#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_list.h"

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

// The divide of depth (1 or more): each legal move of the position with the leaves below it,
// told to `line` in the generator's order; returns the total. The position is unchanged.
uint64_t PerftDivide(int depth, void (*line)(const Move &move, uint64_t leaves, void *context), void *context) {
  MoveList list;
  GenerateMoves(list);
  uint64_t total = 0;
  for (int i = 0; i < list.count; i++) {
    MakeMove(list.moves[i]);
    uint64_t n = depth > 1 ? Perft(depth - 1) : 1;
    UnmakeMove();
    line(list.moves[i], n, context);
    total += n;
  }
  ReleaseMoveList(list);
  return total;
}
