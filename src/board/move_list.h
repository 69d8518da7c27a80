// Storage of the generated move lists: blocks of the largest possible list on a free list (one
// per thread), taken by a generator and given back when its caller releases the list.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// global state
extern thread_local constinit uint16_t moveListsAllocated;  // move lists handed out and not yet released

// operations
Move *TakeBlock();
void FinishList(MoveList &list, Move *start, Move *end);
void ReleaseMoveList(MoveList &list);
void FreeMoveBlocks();
