// The generator's counters behind the statistics lines.
#pragma once

// includes
#include <cstdint>

// global state
extern uint32_t movesGenerated;    // moves produced by the full generator
extern uint32_t generatorCalls;    // calls of the full generator

// operations
void ResetGeneratorCounters();
