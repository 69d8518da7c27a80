// PathMove nodes come from a free list that grows by heap allocation, so building and dropping
// lines inside the search costs a pointer swap.
#include "classic/path.h"

#include <cstdio>
#include <cstdlib>

#include "board/fatal.h"
#include "board/move_text.h"

uint16_t pathMovesAllocated;

static PathMove *freeNodes;

// Hands out a node with no successor; its move is the caller's to write.
static PathMove *NewPathMove() {
  PathMove *node = freeNodes;
  if (node) {
    freeNodes = node->next;
  } else {
    node = (PathMove *)malloc(sizeof(PathMove));
    if (!node) FatalError("out of memory for a path move");
  }
  node->next = nullptr;
  pathMovesAllocated++;
  return node;
}

// Makes a node hold a move of the side to move, in the position before the move.
void SetPathMove(PathMove *node, const Move &move) {
  node->move = move;
  node->mover = board[move.from];
  node->side = sideToMove;
  node->marked = false;
}

// A node holding a move of the side to move, in the position before the move.
PathMove *NewPathMoveFor(const Move &move) {
  PathMove *node = NewPathMove();
  SetPathMove(node, move);
  return node;
}

// Writes a node's text as it reads in the position the move was made from, mark included: the
// '.' goes in front of the seven columns (". e2-e4"), or for a pawn's promotion into its leading
// blank (".e7xd8q"), so that the promotion letter stays in the text.
void WritePathMoveText(const PathMove *node, char text[8]) {
  WriteMoveTextOf(node->move, node->mover, node->side, text);
  if (!node->marked) return;
  if (!(node->move.promotion && text[0] == ' '))
    for (int i = 6; i >= 1; i--) text[i] = text[i - 1];
  text[0] = '.';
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
