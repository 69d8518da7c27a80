// Legal move generation: the pin-and-check pass, the attack test, the full generator, the
// capture-and-evasion generator of the quiescence search and the no-legal-move test.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// global state
extern uint16_t moveListsAllocated;  // move lists handed out and not yet released

// operations
void ComputePinsAndChecks();
bool IsAttacked(Square square, int colour);
bool FirstPieceOnRay(const Square *ray, int maximum, Square *square, Piece *piece);
bool EnPassantExposesKing(Square from, Square victim);

void GenerateMoves(MoveList &list);
void GenerateCaptures(MoveList &list, bool pinsKnown = false);
bool HasNoLegalMove();
bool IsLegalMove(const Move &move);
const char *PositionFault();
void ReleaseMoveList(MoveList &list);
