// Legal move generation: the full generator, the capture-and-evasion generator of the
// quiescence search and the quiet-move generator. The header also gathers the rest of the move
// code (the move lists, the attack tests and the legality tests), so that callers outside the
// board find it in one place.
#pragma once

// includes
#include <cstdint>

#include "board/attacks.h"     // for callers of the generators: the pin pass and attack tests
#include "board/board.h"
#include "board/move_legal.h"  // for callers of the generators: the legality tests
#include "board/move_list.h"

// global state
extern thread_local constinit uint32_t movesGenerated;  // moves produced by the full generator
extern thread_local constinit uint32_t generatorCalls;  // calls of the full generator

// operations
void ResetGeneratorCounters();
void GenerateMoves(MoveList &list);
void GenerateCaptures(MoveList &list, bool pinsKnown = false);
void GenerateQuiets(MoveList &list);
int CountLegalMoves();
