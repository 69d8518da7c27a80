// Reading and writing PGN for the tools: one game's headers and moves at a time, the legal move a
// SAN text names in the position on the board, and the SAN text of a legal move.
#pragma once

// includes
#include <cstdio>
#include <string>

#include "board/board.h"

// constants
constexpr int SAN_SIZE = 12;  // the longest SAN, "Qh4xe1+" or "exd8=Q#", and a NUL fit

// operations
bool ReadPgnGame(FILE *in, std::string &result, std::string &fen, std::string &moves);
bool FindSanMove(const char *san, Move &found);
void WriteSanMove(const Move &move, char san[SAN_SIZE]);
