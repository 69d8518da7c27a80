// What the driver, alpha-beta and the quiescence search share inside the tree: the ranked move
// rows, the node budget and input tests, the children's prefetch and the leaf bookkeeping.
#pragma once

// includes
#include "board/board.h"
#include "board/hash_keys.h"
#include "board/make_move.h"
#include "board/position_values.h"
#include "classic/ordering.h"
#include "classic/path.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "classic/transposition.h"

// constants
constexpr uint32_t POLL_INTERVAL = 1u << 12;  // nodes between looks at the clock and the input
inline constexpr Move NO_MOVE = {0, 0, 0, 0, 0};

// global state
extern OrderedMove rankedMoves[MAX_SEARCH_PLY + 4][MAX_MOVES];  // per distance from the root
extern uint16_t searchRootPly;   // game ply of the position the search started from
extern uint32_t pollCountdown;   // nodes left before the input is looked at again

// operations
// The ranked row of the node at the current ply. Every node lies at most MAX_SEARCH_PLY plies
// below the root (the ply bound stops deeper lines).
inline OrderedMove *RankedListHere() { return rankedMoves[gamePly - searchRootPly]; }

// Distance of the current position from the search root, for the table's mate scores.
inline int RootDistance() { return gamePly - startPly; }

// Sets stopSearch when the node budget is exhausted; true when this call set it.
inline bool NodeBudgetTest() {
  if (nodeLimit != NO_NODE_LIMIT && nodeCount - creditedNodes >= nodeLimit) {
    stopSearch = 1;
    return true;
  }
  return false;
}

void PollClockAndInput();

// Every few thousand nodes the search looks at the clock and the input (seldom enough that its
// speed does not suffer).
inline void PollSearch() {
  if (--pollCountdown == 0) PollClockAndInput();
}

// A node that ends without searching moves: counted as a leaf, its line dropped.
inline int16_t LeafScore(PathMove **path, int16_t score) {
  leafNodes++;
  nodeCount++;
  ReleasePath(*path);
  *path = nullptr;
  return score;
}

// Starts loading the table slots of every child of a generated list: the key of a child is
// the parent's with the moving, captured and side-to-move keys toggled (castling and other rare
// terms are left out: a wrong guess only costs a useless prefetch). By the time the heap hands
// out a move its slot is in the cache.
inline void PrefetchChildren(const MoveList &list) {
  uint32_t low = hashKeyHistory[gamePly].low ^ movedHash.low;
  if (enPassantSquare[gamePly] != NO_EN_PASSANT) low ^= enPassantHashTable[enPassantSquare[gamePly] & 15].low;
  for (int i = 0; i < list.count; i++) {
    const Move &m = list.moves[i];
    const HashKey *mover = pieceKeys[board[m.from]];
    if (!mover) continue;
    uint32_t k = low ^ mover[m.from].low ^ mover[m.to].low;
    if (m.captured && !(m.flags & FLAG_EN_PASSANT)) {
      const HashKey *victim = pieceKeys[m.captured];
      if (victim) k ^= victim[m.to].low;
    }
    PrefetchSlots(k, false);
  }
}

// Makes a move inside the tree and starts loading the table slots of the position it reaches.
inline void MakeSearchMove(const Move &m) {
  MakeMove(m);
  PrefetchSlots(hashKeyHistory[gamePly].low, true);
}
