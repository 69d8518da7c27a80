// Book files for tests: the book code of a move, the bytes of an entry, and a whole book written
// into a fresh temporary directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry to write: the position's book key, the move's book code and its weight.
struct BookEntryToWrite {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
};

// The book code of a move given as coordinates ("e1h1"; promotion 4 for a queen, 1 a knight).
uint16_t BookCode(const char *coordinates, int promotion = 0);

// The 16 big-endian bytes of an entry.
std::string BookEntryBytes(uint64_t key, uint16_t move, uint16_t weight, uint32_t learn = 0);

// Writes the entries, sorted by key (equal keys keep their order), as "book.bin" in a fresh
// temporary directory and returns its path.
std::string WriteBookFile(std::vector<BookEntryToWrite> entries);

// The book key of the position that a line of moves from the start position reaches (the board
// is left there).
uint64_t BookKeyOfLine(const char *line);
