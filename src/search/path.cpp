// PathMove nodes come from a free list that grows by heap allocation, so building and dropping
// lines inside the search costs a pointer swap.
#include "search/path.h"

#include <cstdio>
#include <cstdlib>

#include "board/fatal.h"
#include "board/move_text.h"

uint16_t pathMovesAllocated;

static PathMove *freeNodes;

// Hands out a node with no successor; text and move are the caller's to write.
PathMove *NewPathMove() {
  PathMove *node = freeNodes;
  if (node) {
    freeNodes = node->next;
  } else {
    node = (PathMove *)malloc(sizeof(PathMove));
    if (!node) FatalError("malloc van ptr mislukt");
  }
  node->next = nullptr;
  node->text[0] = 0;
  pathMovesAllocated++;
  return node;
}

// A node holding a move and its text, written in the position before the move.
PathMove *NewPathMoveFor(const Move &move) {
  PathMove *node = NewPathMove();
  WriteMoveText(move, node->text);
  node->move = move;
  return node;
}

// Releases a node and the whole line behind it.
void ReleasePath(PathMove *node) {
  while (node) {
    PathMove *next = node->next;
    node->next = freeNodes;
    freeNodes = node;
    pathMovesAllocated--;
    node = next;
  }
}
