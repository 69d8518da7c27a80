// The score scale that the evaluation, the search and the transposition table share: scores are
// signed 16-bit values for the side to move, in the units of the piece values.
#pragma once

// includes
#include <cstdint>

// constants
constexpr int16_t INFINITE_SCORE = 16000;  // beyond every score a search can return
constexpr int MATE_SCORE = 10000;          // mate at the root; a mate n plies away scores n less
constexpr int MATE_BOUND = 9900;           // scores from here on (and from minus it down) are mates
