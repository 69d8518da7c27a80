// Storage of the generator's counters and their reset.
#include "board/counters.h"

uint32_t movesGenerated;
uint32_t generatorCalls;

// Sets the generator's counters to 0; a search does so when it starts.
void ResetGeneratorCounters() { movesGenerated = generatorCalls = 0; }
