// The opening book in play, for both front ends: which file the settings choose, opening it when
// they change, the book move of the engine's turn, the book's hint and the "bk" listing.
// A front end offers the book as a switch (xboard "Own book", UCI "OwnBook") that sets use_book
// and a file name (xboard "Book file", UCI "Book File") that sets book_file, both through
// ApplyKey, and calls ApplyBookSettings after either; before a search of its own turn (not in
// analysis, pondering or force mode) it asks ChooseBookMove (tables/book.h) and plays that move
// without searching when there is one.
#pragma once

// includes
#include "board/board.h"

// constants
constexpr const char *DEFAULT_BOOK_FILE = "/usr/share/games/gnuchess/book.bin";  // Debian's gnuchess-book

// operations
const char *DefaultBookFile();
const char *BookFileInForce();
void ApplyBookSettings();
bool BookHint(Move &move);
bool PrintBookMoves();
