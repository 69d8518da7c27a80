// Storage of the search counters and their reset.
#include "board/counters.h"

#include "board/move_gen.h"

uint16_t startPly;
uint8_t stopSearch;
uint32_t nodeLimit = 0xFFFFFFFFu;
uint32_t nodeCount;
uint32_t creditedNodes;
uint32_t interiorNodes;
uint32_t leafNodes;
uint32_t quiescenceNodes;
uint32_t ttReads;
uint32_t ttHits;
uint32_t ttWrites;
uint32_t ttCollisions;
uint32_t illegalTtMoves;

// Sets the ten counters of a search and the generator's two to 0; the driver calls it when a
// search starts.
void ResetSearchCounters() {
  nodeCount = creditedNodes = interiorNodes = leafNodes = quiescenceNodes = 0;
  ttReads = ttHits = ttWrites = ttCollisions = illegalTtMoves = 0;
  ResetGeneratorCounters();
}
