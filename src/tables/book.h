// The opening book: a book file of the common ".bin" format held in memory, the book's own key of
// the position on the board, the legal book moves of that position and the choice among them by
// weight. The engine layer (engine/opening_book.h) uses it through these operations:
//   OpenBook(path)        reads a book file and makes it the book; a missing, unreadable or corrupt
//                         file prints one "Error (book): ..." line and leaves no book (false)
//   CloseBook()           forgets the book; probes then find nothing
//   IsBookOpen()          whether a book is there; OpenBookPath() names its file
//   FindBookMoves(found)  the legal book moves of the position on the board, with their weights
//   ChooseBookMove(move)  one of them at random, each with the share of its weight (false: none)
//   SeedBookChoice(seed)  fixes the generator of that choice, so that a run repeats
// A front end offers the book as a switch (xboard "Own book", UCI "OwnBook") and a file name
// ("Book file", "Book File"), opens the file when both say so and closes it otherwise.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// constants
constexpr int NR_BOOK_KEY_NUMBERS = 781;  // 768 piece-square, 4 castling, 8 en-passant, 1 side
constexpr int BOOK_ENTRY_BYTES = 16;      // key (8), move (2), weight (2), learn (4), big-endian
constexpr long long MAX_BOOK_BYTES = 1LL << 30;  // a larger book file is refused

// types
/*
 * One entry of the book file, after its big-endian bytes were read. The move packs squares as
 * row * 8 + file (a1 = 0, h8 = 63):
 *   bits 0-2 to-file, 3-5 to-row, 6-8 from-file, 9-11 from-row,
 *   bits 12-14 promotion (0 none, 1 knight, 2 bishop, 3 rook, 4 queen), bit 15 unused.
 * Castling is written as the king taking its own rook: White's short castling is e1h1, code
 * (0 << 9) | (4 << 6) | (0 << 3) | 7 = 0x0107.
 */
struct BookEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
  uint32_t learn;
};

// A legal book move of the position with the weight of its entries (their sum when the book
// lists the move twice).
struct BookMove {
  Move move;
  uint64_t weight;
};

// The book moves of one position, in the book's order; a move is listed once.
struct BookMoves {
  BookMove moves[MAX_MOVES];
  int count;
  uint64_t totalWeight;
};

// global state
extern const uint64_t bookKeyNumbers[NR_BOOK_KEY_NUMBERS];  // the format's fixed key numbers

// operations
uint64_t BookKey();
bool DecodeBookMove(uint16_t code, Move &move);
bool OpenBook(const char *path);
void CloseBook();
bool IsBookOpen();
const char *OpenBookPath();
void FindBookMoves(BookMoves &found);
bool ChooseBookMove(Move &move);
void SeedBookChoice(uint64_t seed);
