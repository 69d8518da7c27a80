// Setting up a position from a FEN text, checked whole, with the reason of a refusal, and the
// FEN text of the position on the board.
#pragma once

// includes
#include "board/board.h"

// constants
constexpr int FEN_SIZE = 128;  // the longest FEN text the writer gives, with its NUL, fits

// operations
bool SetupFen(const char *fen, const char **reason = nullptr);
void WriteFen(char fen[FEN_SIZE]);
char FenLetter(Piece piece);
