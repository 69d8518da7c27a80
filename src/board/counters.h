// Values shared by the generators, the tables and the search for one search: the root ply, the
// stop flag, the node budget and the counters behind the statistics lines.
#pragma once

// includes
#include <cstdint>

#include "board/move_gen.h"  // HACK: the generator's counters, for readers that include only this

// global state
extern uint16_t startPly;          // game ply of the search root, at most 455
extern uint8_t stopSearch;         // the running search must end
extern uint32_t nodeLimit;         // node budget; all ones means none

extern uint32_t nodeCount;         // nodes counted, credited subtree sizes included
extern uint32_t creditedNodes;     // the part of nodeCount taken from stored subtree sizes
extern uint32_t interiorNodes;     // nodes that searched moves
extern uint32_t leafNodes;         // nodes that ended without searching moves
extern uint32_t quiescenceNodes;   // quiescence nodes that searched moves
extern uint32_t ttReads;
extern uint32_t ttHits;
extern uint32_t ttWrites;
extern uint32_t ttCollisions;
extern uint32_t illegalTtMoves;

// operations
void ResetSearchCounters();
