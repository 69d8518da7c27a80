// Leaf counts of the legal move tree, the guard of the generator and make/unmake.
#pragma once

// includes
#include <cstdint>

// operations
uint64_t Perft(int depth);
