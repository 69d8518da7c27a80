// The opening book in play, for both front ends: which file the settings choose, opening it when
// they change, the book's hint and the "bk" listing.
// A front end offers the book as a switch (xboard "Own book", UCI "OwnBook") and a file name
// (xboard "Book file", UCI "Book File"). xboard's options set the keys use_book and book_file
// through ApplyKey, with the settings file's announcements, and call ApplyBookSettings; a front
// end without those announcements (UCI) calls SetOwnBook and SetBookFileName instead. Before the
// search of its own move (not in analysis, pondering or force mode) a front end asks
// ChooseBookMove (tables/book.h) and plays the move it gives without searching. A file that
// cannot be used prints OpenBook's one "Error (book): ..." line when it is chosen.
#pragma once

// includes
#include "board/board.h"

// constants
constexpr const char *DEFAULT_BOOK_FILE = "/usr/share/games/gnuchess/book.bin";  // Debian's gnuchess-book

// operations
const char *DefaultBookFile();
const char *BookFileInForce();
void ApplyBookSettings();
void SetOwnBook(bool on);
void SetBookFileName(const char *file);
bool BookHint(Move &move);
