// The opening book: its key of the position, the book file read into memory with its checks, the
// search for a position's entries, the decoding of their moves and the choice by weight.
#include "tables/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/move_gen.h"

constexpr int BOOK_PATH_SIZE = 4096;
constexpr int NR_BOOK_PIECE_NUMBERS = 768;
constexpr int BOOK_CASTLING_NUMBERS = 768;   // white short, white long, black short, black long
constexpr int BOOK_EN_PASSANT_NUMBERS = 772;  // by file a..h
constexpr int BOOK_SIDE_NUMBER = 780;         // White to move

// The book in memory: the entries in the file's order (sorted by key), their number and the
// file they came from. The entries are the one block the book takes from the heap.
static BookEntry *bookEntries;
static size_t nrBookEntries;
static char bookPath[BOOK_PATH_SIZE];

// The state of the generator of the book choice (xorshift64*), never 0.
static uint64_t choiceState = 0x9e3779b97f4a7c15ull;

static int BookPieceKind(Piece piece);
static bool HasEnPassantCapture();
static uint64_t ReadBigEndian(const unsigned char *bytes, int count);
static bool RefuseBook(const char *path, const char *reason, long long at);
static size_t FirstEntryOf(uint64_t key);
static uint64_t NextChoiceNumber();

// The book's kind of a piece: 2 * type + colour, type 0 pawn to 5 king, colour 1 for White
// (a white knight is 3, a black king 10).
static int BookPieceKind(Piece piece) {
  int type = piece & PAWN ? 0 : piece & KNIGHT ? 1 : piece & BISHOP ? 2 : piece & ROOK ? 3 : piece & QUEEN ? 4 : 5;
  return 2 * type + (piece & 1);
}

// Whether a pawn of the side to move stands beside the pawn that has just stepped two squares,
// so that it could take it en passant; the book keys the en-passant file only then.
static bool HasEnPassantCapture() {
  Square ep = enPassantSquare[gamePly];
  if (ep == NO_EN_PASSANT || ep == 0) return false;
  Square stepped = sideToMove == WHITE ? (Square)(ep - 16) : (Square)(ep + 16);
  Piece ownPawn = (Piece)(PAWN | sideToMove);
  return board[stepped - 1] == ownPawn || board[stepped + 1] == ownPawn;
}

// The book's key of the position on the board: the numbers of every piece on its square, of the
// castling rights, of the en-passant file where a capture is possible, and of White to move.
uint64_t BookKey() {
  uint64_t key = 0;
  for (int colour = BLACK; colour <= WHITE; colour++) {
    for (int i = 0; i < nrPieces[colour]; i++) {
      const PieceEntry &entry = pieceList[colour][i];
      int square = 8 * (RankOf(entry.square) - 1) + FileOf(entry.square) - 1;
      key ^= bookKeyNumbers[64 * BookPieceKind(entry.piece) + square];
    }
  }
  static const uint8_t rights[4] = {CASTLE_WHITE_SHORT, CASTLE_WHITE_LONG, CASTLE_BLACK_SHORT, CASTLE_BLACK_LONG};
  for (int i = 0; i < 4; i++)
    if (castlingRights[gamePly] & rights[i]) key ^= bookKeyNumbers[BOOK_CASTLING_NUMBERS + i];
  if (HasEnPassantCapture()) key ^= bookKeyNumbers[BOOK_EN_PASSANT_NUMBERS + FileOf(enPassantSquare[gamePly]) - 1];
  if (sideToMove == WHITE) key ^= bookKeyNumbers[BOOK_SIDE_NUMBER];
  return key;
}

// The legal move of the position on the board that a book move code stands for; false when the
// code names no legal move. The king taking its own rook is castling to that side.
bool DecodeBookMove(uint16_t code, Move &move) {
  Square from = MakeSquare(((code >> 6) & 7) + 1, ((code >> 9) & 7) + 1);
  Square to = MakeSquare((code & 7) + 1, ((code >> 3) & 7) + 1);
  int promotion = (code >> 12) & 7;
  if (promotion > 4) return false;
  static const Piece promotionTypes[5] = {0, KNIGHT, BISHOP, ROOK, QUEEN};
  Piece ownRook = (Piece)(ROOK | sideToMove);
  if (board[from] == (KING | sideToMove) && board[to] == ownRook && (from == E1 || from == E8)) {
    if (to == H1 || to == H8) to = (Square)(from + 2);
    else if (to == A1 || to == A8) to = (Square)(from - 2);
  }
  MoveList list;
  GenerateMoves(list);
  bool found = false;
  for (int i = 0; i < list.count && !found; i++) {
    const Move &m = list.moves[i];
    if (m.from == from && m.to == to && (m.promotion & ~1) == promotionTypes[promotion]) {
      move = m;
      found = true;
    }
  }
  ReleaseMoveList(list);
  return found;
}

// A number of `count` bytes, the first the most significant.
static uint64_t ReadBigEndian(const unsigned char *bytes, int count) {
  uint64_t v = 0;
  for (int i = 0; i < count; i++) v = v << 8 | bytes[i];
  return v;
}

// Prints why a book file is not used, as one line ("at" the entry where the fault was found, or
// -1), and leaves no book open.
static bool RefuseBook(const char *path, const char *reason, long long at) {
  if (at >= 0)
    printf("Error (book): %s: %s at entry %lld; playing without a book\n", path, reason, at);
  else
    printf("Error (book): %s: %s; playing without a book\n", path, reason);
  CloseBook();
  return false;
}

// Reads the book file at path and makes it the book, in place of any book before. The file must
// be a regular file (opened without waiting, so that a FIFO is refused at once) of a whole
// number of 16-byte entries, at least one and at most MAX_BOOK_BYTES, sorted by key, with moves
// of the format's layout; otherwise one line says what is wrong and no book is open.
bool OpenBook(const char *path) {
  CloseBook();
  // Step 1. The file, a regular one, of whole entries.
  int fd = open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return RefuseBook(path, strerror(errno), -1);
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return RefuseBook(path, "not a regular file", -1);
  }
  FILE *file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return RefuseBook(path, strerror(errno), -1);
  }
  long long size = (long long)status.st_size;
  if (size > MAX_BOOK_BYTES) {
    fclose(file);
    char reason[64];
    snprintf(reason, sizeof reason, "larger than the %lld MB a book may have", MAX_BOOK_BYTES >> 20);
    return RefuseBook(path, reason, -1);
  }
  if (size == 0 || size % BOOK_ENTRY_BYTES != 0) {
    fclose(file);
    return RefuseBook(path, size == 0 ? "empty file" : "truncated (its size is no multiple of 16 bytes)", -1);
  }
  size_t count = (size_t)(size / BOOK_ENTRY_BYTES);
  BookEntry *entries = (BookEntry *)malloc(count * sizeof(BookEntry));
  if (!entries) {
    fclose(file);
    return RefuseBook(path, "too large for the memory", -1);
  }
  // Step 2. The entries, each checked: keys in order, a move code of the format.
  const char *fault = nullptr;
  size_t i = 0;
  for (; i < count; i++) {
    unsigned char bytes[BOOK_ENTRY_BYTES];
    if (fread(bytes, 1, BOOK_ENTRY_BYTES, file) != BOOK_ENTRY_BYTES) {
      fault = "unreadable";
      break;
    }
    BookEntry &e = entries[i];
    e.key = ReadBigEndian(bytes, 8);
    e.move = (uint16_t)ReadBigEndian(bytes + 8, 2);
    e.weight = (uint16_t)ReadBigEndian(bytes + 10, 2);
    e.learn = (uint32_t)ReadBigEndian(bytes + 12, 4);
    if (i > 0 && e.key < entries[i - 1].key) fault = "not sorted by key";
    else if ((e.move >> 15) || ((e.move >> 12) & 7) > 4 || (e.move & 63) == ((e.move >> 6) & 63))
      fault = "corrupt move";
    if (fault) break;
  }
  fclose(file);
  if (fault) {
    free(entries);
    return RefuseBook(path, fault, (long long)i);
  }
  // Step 3. The book in force.
  bookEntries = entries;
  nrBookEntries = count;
  snprintf(bookPath, sizeof bookPath, "%s", path);
  return true;
}

// Forgets the book and gives its memory back; without a book every probe finds nothing.
void CloseBook() {
  free(bookEntries);
  bookEntries = nullptr;
  nrBookEntries = 0;
  bookPath[0] = 0;
}

bool IsBookOpen() { return bookEntries != nullptr; }

// The file of the open book, or "" without one. The book owns the text.
const char *OpenBookPath() { return bookPath; }

// The first entry whose key is not below `key` (binary search over the sorted entries).
static size_t FirstEntryOf(uint64_t key) {
  size_t low = 0, high = nrBookEntries;
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (bookEntries[middle].key < key) low = middle + 1;
    else high = middle;
  }
  return low;
}

// Fills `found` with the legal book moves of the position on the board, in the book's order,
// each once with the weights of its entries summed; codes that name no legal move are left out.
// A Chess960 position whose castling is not that of the normal array has none (the book is
// for normal chess, and its castling codes would name other moves there).
void FindBookMoves(BookMoves &found) {
  found.count = 0;
  found.totalWeight = 0;
  if (!bookEntries || (chess960 && !CastlingIsNormal())) return;
  uint64_t key = BookKey();
  for (size_t i = FirstEntryOf(key); i < nrBookEntries && bookEntries[i].key == key; i++) {
    Move move;
    if (!DecodeBookMove(bookEntries[i].move, move)) continue;
    int k = 0;
    while (k < found.count && !IsSameMove(found.moves[k].move, move)) k++;
    if (k == found.count) {
      if (found.count == MAX_MOVES) break;  // more moves than any position has: a corrupt book
      found.moves[found.count++] = BookMove{move, 0};
    }
    found.moves[k].weight += bookEntries[i].weight;
    found.totalWeight += bookEntries[i].weight;
  }
}

// The next number of the choice generator (xorshift64*).
static uint64_t NextChoiceNumber() {
  choiceState ^= choiceState >> 12;
  choiceState ^= choiceState << 25;
  choiceState ^= choiceState >> 27;
  return choiceState * 0x2545f4914f6cdd1dull;
}

// Chooses a book move of the position on the board at random, each move with the share of its
// weight in the total; false when the position has no book move of any weight.
bool ChooseBookMove(Move &move) {
  BookMoves found;
  FindBookMoves(found);
  if (found.totalWeight == 0) return false;
  uint64_t pick = (NextChoiceNumber() >> 11) % found.totalWeight;
  for (int k = 0; k < found.count; k++) {
    if (pick < found.moves[k].weight) {
      move = found.moves[k].move;
      return true;
    }
    pick -= found.moves[k].weight;
  }
  return false;  // not reached: the picks stay below the total
}

// Seeds the choice generator; the same seed gives the same choices in the same positions.
void SeedBookChoice(uint64_t seed) {
  choiceState = seed * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull;
  if (choiceState == 0) choiceState = 1;
}
