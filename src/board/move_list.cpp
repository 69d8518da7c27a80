// The free list of move blocks behind every generated move list, and the count of lists handed
// out and not yet released.
#include "board/move_list.h"

#include <cstdlib>

#include "board/fatal.h"

thread_local constinit uint16_t moveListsAllocated;

// Move arrays come from a free list of blocks that each hold the largest possible list, so a
// generator writes straight into the array it hands out and a release is a push.
struct MoveBlock {
  Move moves[MAX_MOVES];
  MoveBlock *next;
};
static thread_local MoveBlock *freeBlocks;  // each thread has its own

static void ReturnBlock(Move *moves);

// The array of a free block (a new one when none is free), for a generator to write into.
Move *TakeBlock() {
  MoveBlock *block = freeBlocks;
  if (!block) {
    block = (MoveBlock *)malloc(sizeof(MoveBlock));
    if (!block) FatalError("out of memory for a move list");
  } else {
    freeBlocks = block->next;
  }
  return block->moves;
}

// Puts a block back on the free list.
static void ReturnBlock(Move *moves) {
  MoveBlock *block = (MoveBlock *)moves;  // moves is the first member
  block->next = freeBlocks;
  freeBlocks = block;
}

// Hands the moves written from `start` (a taken block) up to `end` to the caller, or no array at
// all when there are none.
void FinishList(MoveList &list, Move *start, Move *end) {
  int count = (int)(end - start);
  list.count = (uint8_t)count;
  if (count == 0) {
    ReturnBlock(start);
    list.moves = nullptr;
  } else {
    list.moves = start;
    moveListsAllocated++;
  }
}

// Releases a list handed out by a generator; an empty list holds no array.
void ReleaseMoveList(MoveList &list) {
  if (list.moves) {
    ReturnBlock(list.moves);
    moveListsAllocated--;
  }
  list.moves = nullptr;
  list.count = 0;
}

// Gives the calling thread's free blocks back to the heap; a search thread calls it before it
// ends, with all its lists released.
void FreeMoveBlocks() {
  while (MoveBlock *block = freeBlocks) {
    freeBlocks = block->next;
    free(block);
  }
}
