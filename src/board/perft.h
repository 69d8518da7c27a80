// Leaf counts of the legal move tree, the guard of the generator and make/unmake.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// operations
uint64_t Perft(int depth);
uint64_t PerftDivide(int depth, void (*line)(const Move &move, uint64_t leaves, void *context),
                     bool (*isStopped)(void *context), void *context);
