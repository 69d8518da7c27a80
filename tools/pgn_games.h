// Reading PGN files for the tools: one game's headers and moves at a time, and the legal move a
// SAN text names in the position on the board.
#pragma once

// includes
#include <cstdio>
#include <string>

#include "board/board.h"

// operations
bool ReadPgnGame(FILE *in, std::string &result, std::string &fen, std::string &moves);
bool FindSanMove(const char *san, Move &found);
