// Storage of the search counters and their reset.
#include "board/counters.h"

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
uint32_t movesGenerated;
uint32_t generatorCalls;

// Sets the twelve counters of a search to 0; the driver calls it when a search starts.
void ResetSearchCounters() {
  nodeCount = creditedNodes = interiorNodes = leafNodes = quiescenceNodes = 0;
  ttReads = ttHits = ttWrites = ttCollisions = illegalTtMoves = 0;
  movesGenerated = generatorCalls = 0;
}
