// Making and unmaking moves on the one game position.
#pragma once

// includes
#include "board/board.h"

// operations
void MakeMove(const Move &move);
void UnmakeMove();
void MakeNullMove();
void UnmakeNullMove();
