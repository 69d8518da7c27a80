// Book files for tests, written from entries that the tests make with the engine's own key.
#include "tables/book_writer.h"

#include <algorithm>

#include "support.h"
#include "tables/book.h"

uint16_t BookCode(const char *coordinates, int promotion) {
  int fromFile = coordinates[0] - 'a', fromRow = coordinates[1] - '1';
  int toFile = coordinates[2] - 'a', toRow = coordinates[3] - '1';
  // Three bits per square coordinate, target file lowest: e2e4 gives 1 << 9 | 4 << 6 | 3 << 3 | 4
  // = 796, and promotion 4 adds 16384. Nothing is range-checked, so tests can build corrupt codes.
  return (uint16_t)(promotion << 12 | fromRow << 9 | fromFile << 6 | toRow << 3 | toFile);
}

std::string BookEntryBytes(uint64_t key, uint16_t move, uint16_t weight, uint32_t learn) {
  std::string bytes;
  // Shifting from the top byte down gives the same file whatever the host's byte order.
  for (int i = 7; i >= 0; i--) bytes += (char)(key >> (8 * i));
  bytes += (char)(move >> 8);
  bytes += (char)move;
  bytes += (char)(weight >> 8);
  bytes += (char)weight;
  for (int i = 3; i >= 0; i--) bytes += (char)(learn >> (8 * i));
  return bytes;
}

std::string WriteBookFile(std::vector<BookEntryToWrite> entries) {
  // OpenBook refuses keys out of order, so sorting here lets tests list entries freely.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BookEntryToWrite &a, const BookEntryToWrite &b) { return a.key < b.key; });
  std::string bytes;
  for (const BookEntryToWrite &e : entries) bytes += BookEntryBytes(e.key, e.move, e.weight);
  std::string dir = MakeTempDir();
  WriteFile(dir, "book.bin", bytes);
  return dir + "/book.bin";
}

uint64_t BookKeyOfLine(const char *line) {
  // Needs InitBoardForTests first; a move that is not generated fails the test and stops the line
  // there.
  SetUpLine("startpos", line);
  return BookKey();
}
