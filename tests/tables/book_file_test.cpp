// The opening book file: entries found by binary search among others, book moves decoded and
// checked against the generator (castling written as the king taking its rook, promotions), the
// choice by weight with a fixed seed, and the files refused with one line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/move_legal.h"
#include "support.h"
#include "tables/book.h"
#include "tables/book_writer.h"

namespace {

// OpenBook with its output; the book is closed again when a test ends.
std::string Open(const std::string &path, bool *opened) {
  testing::internal::CaptureStdout();
  *opened = OpenBook(path.c_str());
  return testing::internal::GetCapturedStdout();
}
struct BookGuard {
  ~BookGuard() { CloseBook(); }
};

// "e2e4:3 d2d4:1": the book moves of the position on the board with their weights.
std::string MovesFound() {
  BookMoves found;
  FindBookMoves(found);
  std::string text;
  uint64_t sum = 0;
  for (int i = 0; i < found.count; i++) {
    text += (i ? " " : "") + MoveCoordinates(found.moves[i].move) + ":" + std::to_string(found.moves[i].weight);
    sum += found.moves[i].weight;
  }
  EXPECT_EQ(sum, found.totalWeight);
  return text;
}

}  // namespace

TEST(BookFile, BinarySearchFindsEveryPositionsEntriesAmongOthers) {
  // Neighbouring keys on both sides, the smallest and largest keys of the book, a move listed
  // twice (its weights add up) and a code for no legal move (left out).
  InitBoardForTests();
  BookGuard guard;
  uint64_t start = BookKeyOfLine(""), e4 = BookKeyOfLine("e2e4"), e4d5 = BookKeyOfLine("e2e4 d7d5");
  std::vector<BookEntryToWrite> entries = {
      {start, BookCode("e2e4"), 3}, {start, BookCode("d2d4"), 1}, {start, BookCode("e2e4"), 2},
      {start, BookCode("e2e5"), 9},  // no legal move
      {start - 1, BookCode("a2a3"), 7}, {start + 1, BookCode("h2h3"), 7},
      {e4, BookCode("e7e5"), 5}, {e4, BookCode("c7c5"), 4},
      {e4d5, BookCode("e4d5"), 1},
      {0, BookCode("a2a3"), 1}, {~0ull, BookCode("a2a3"), 1},
  };
  for (uint64_t k = 1; k < 200; k++) entries.push_back({k * 0x0123456789abcdull, BookCode("b1c3"), 1});
  bool opened;
  std::string path = WriteBookFile(entries);
  EXPECT_EQ(Open(path, &opened), "");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(IsBookOpen());
  EXPECT_EQ(OpenBookPath(), path);
  struct Case {
    const char *line;
    const char *moves;
  } cases[] = {
      {"", "e2e4:5 d2d4:1"},
      {"e2e4", "e7e5:5 c7c5:4"},
      {"e2e4 d7d5", "e4d5:1"},
      {"e2e4 d7d5 e4d5", ""},
      {"g1f3", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    SetUpLine("startpos", c.line);
    EXPECT_EQ(MovesFound(), c.moves);
  }
  CloseBook();
  EXPECT_FALSE(IsBookOpen());
  SetUpLine("startpos", "");
  EXPECT_EQ(MovesFound(), "");
}

TEST(BookFile, MovesDecodeToTheGeneratorsLegalMoves) {
  // Castling as the king taking its own rook becomes the engine's castling move; promotions keep
  // their piece; a code that names no legal move in the position decodes to nothing.
  InitBoardForTests();
  const char *castling = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
  const char *castlingBlack = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1";
  const char *promotion = "1n5k/P7/8/8/8/8/7p/K5N1 w - - 0 1";
  struct Case {
    const char *fen;
    uint16_t code;
    const char *move;  // "" for no legal move
    uint8_t flags;     // the castling flag the move must carry
  } cases[] = {
      {castling, BookCode("e1h1"), "e1g1", FLAG_SHORT_CASTLING},
      {castling, BookCode("e1a1"), "e1c1", FLAG_LONG_CASTLING},
      {castlingBlack, BookCode("e8h8"), "e8g8", FLAG_SHORT_CASTLING},
      {castlingBlack, BookCode("e8a8"), "e8c8", FLAG_LONG_CASTLING},
      {castling, BookCode("e1g1"), "e1g1", FLAG_SHORT_CASTLING},  // the king's own step reads too
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w kq - 0 1", BookCode("e1h1"), "", 0},  // no right left
      {"r3k2r/pppppppp/8/8/8/5n2/PPPPPPPP/R3K2R w KQkq - 0 1", BookCode("e1h1"), "", 0},  // in check
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", BookCode("e1d2"), "", 0},  // own pawn there
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", BookCode("e1h1"), "e1g1", FLAG_SHORT_CASTLING},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", BookCode("e1a1"), "e1c1", FLAG_LONG_CASTLING},
      {promotion, BookCode("a7a8", 4), "a7a8q", 0},
      {promotion, BookCode("a7a8", 1), "a7a8n", 0},
      {promotion, BookCode("a7b8", 3), "a7b8r", 0},
      {promotion, BookCode("a7b8", 2), "a7b8b", 0},
      {promotion, BookCode("a7a8"), "", 0},  // a promotion needs its piece
      {promotion, BookCode("a7a8", 5), "", 0},
      {promotion, BookCode("g1f3"), "g1f3", 0},
      {promotion, BookCode("h2h1", 4), "", 0},  // Black's pawn, White to move
      {"4k3/8/8/8/8/8/4r3/4K2R w - - 0 1", BookCode("h1h8"), "", 0},  // the king stays in check
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", BookCode("e2d2"), "", 0},  // pinned rook leaves the file
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", BookCode("e2e7"), "e2e7", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " code " + std::to_string(c.code));
    SetUpPosition(c.fen);
    Move move = {0, 0, 0, 0, 0};
    bool decoded = DecodeBookMove(c.code, move);
    EXPECT_EQ(decoded, *c.move != 0);
    if (!decoded) continue;
    EXPECT_EQ(MoveCoordinates(move), c.move);
    EXPECT_EQ(move.flags & (FLAG_SHORT_CASTLING | FLAG_LONG_CASTLING), c.flags);
    EXPECT_TRUE(IsLegalMove(move));
  }
}

TEST(BookFile, TheChoiceFollowsTheWeightsAndRepeatsWithItsSeed) {
  // Weights 1, 2, 5 and 0 over 8000 draws: shares of 1/8, 2/8 and 5/8 within one percent point
  // and a move of weight 0 never; the same seed draws the same moves again, another seed not.
  InitBoardForTests();
  BookGuard guard;
  uint64_t start = BookKeyOfLine("");
  std::string path = WriteBookFile({{start, BookCode("e2e4"), 5}, {start, BookCode("g1f3"), 0},
                                {start, BookCode("d2d4"), 2}, {start, BookCode("c2c4"), 1}});
  bool opened;
  Open(path, &opened);
  ASSERT_TRUE(opened);
  SetUpLine("startpos", "");
  const int draws = 8000;
  auto drawMoves = [&](uint64_t seed) {
    SeedBookChoice(seed);
    std::string sequence;
    for (int i = 0; i < draws; i++) {
      Move move;
      EXPECT_TRUE(ChooseBookMove(move));
      sequence += MoveCoordinates(move) + " ";
    }
    return sequence;
  };
  std::string first = drawMoves(7);
  std::map<std::string, int> counts;
  for (size_t at = 0; at < first.size(); at += 5) counts[first.substr(at, 4)]++;
  EXPECT_NEAR(counts["e2e4"] / (double)draws, 5 / 8.0, 0.01);
  EXPECT_NEAR(counts["d2d4"] / (double)draws, 2 / 8.0, 0.01);
  EXPECT_NEAR(counts["c2c4"] / (double)draws, 1 / 8.0, 0.01);
  EXPECT_EQ(counts.count("g1f3"), 0u);
  EXPECT_EQ(drawMoves(7), first);
  EXPECT_NE(drawMoves(8), first);
  // Only weights of 0: the book has the moves but chooses none.
  CloseBook();
  Open(WriteBookFile({{start, BookCode("e2e4"), 0}}), &opened);
  ASSERT_TRUE(opened);
  Move move;
  EXPECT_FALSE(ChooseBookMove(move));
  EXPECT_EQ(MovesFound(), "e2e4:0");
}

TEST(BookFile, BadFilesGiveOneLineAndLeaveNoBook) {
  // Each bad file replaces a good book that was open: afterwards there is none.
  InitBoardForTests();
  BookGuard guard;
  uint64_t start = BookKeyOfLine("");
  std::string good = WriteBookFile({{start, BookCode("e2e4"), 1}});
  std::string dir = MakeTempDir();
  std::string entry = BookEntryBytes(start, BookCode("e2e4"), 1), later = BookEntryBytes(start + 1, BookCode("d2d4"), 1);
  WriteFile(dir, "empty.bin", "");
  WriteFile(dir, "truncated.bin", entry + later.substr(0, 15));
  WriteFile(dir, "short.bin", entry.substr(0, 8));
  WriteFile(dir, "unsorted.bin", entry + later + entry);
  WriteFile(dir, "promotion.bin", entry + BookEntryBytes(start + 1, BookCode("a7a8", 6), 1));
  WriteFile(dir, "high-bit.bin", entry + later + BookEntryBytes(start + 2, (uint16_t)(BookCode("e2e4") | 0x8000), 1));
  WriteFile(dir, "same-square.bin", BookEntryBytes(start, BookCode("e2e2"), 1));
  mkdir((dir + "/folder.bin").c_str(), 0755);
  EXPECT_EQ(symlink("/dev/zero", (dir + "/zero.bin").c_str()), 0);
  EXPECT_EQ(symlink("loop.bin", (dir + "/loop.bin").c_str()), 0);
  WriteFile(dir, "huge.bin", "");
  EXPECT_EQ(truncate((dir + "/huge.bin").c_str(), MAX_BOOK_BYTES + BOOK_ENTRY_BYTES), 0);  // sparse: no disk taken
  struct Case {
    const char *name;
    const char *reason;
  } cases[] = {
      {"missing.bin", "No such file or directory"},
      {"folder.bin", "not a regular file"},
      {"zero.bin", "not a regular file"},
      {"loop.bin", "Too many levels of symbolic links"},
      {"huge.bin", "larger than the 1024 MB a book may have"},
      {"empty.bin", "empty file"},
      {"truncated.bin", "truncated (its size is no multiple of 16 bytes)"},
      {"short.bin", "truncated (its size is no multiple of 16 bytes)"},
      {"unsorted.bin", "not sorted by key at entry 2"},
      {"promotion.bin", "corrupt move at entry 1"},
      {"high-bit.bin", "corrupt move at entry 2"},
      {"same-square.bin", "corrupt move at entry 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool opened;
    Open(good, &opened);
    ASSERT_TRUE(opened);
    std::string path = dir + "/" + c.name;
    EXPECT_EQ(Open(path, &opened), "Error (book): " + path + ": " + c.reason + "; playing without a book\n");
    EXPECT_FALSE(opened);
    EXPECT_FALSE(IsBookOpen());
    EXPECT_EQ(std::string(OpenBookPath()), "");
    SetUpLine("startpos", "");
    EXPECT_EQ(MovesFound(), "");
  }
}

TEST(BookFile, AChess960PositionHasBookMovesOnlyWithTheNormalArraysCastling) {
  // The book is for normal chess: in Chess960 a position whose rights name rooks off the corners
  // gets none of its entries (a castling code there would name another move), while one without
  // such rights, and the normal array, keep them.
  InitBoardForTests();
  BookGuard guard;
  struct Case {
    const char *fen;
    const char *moves;
  } cases[] = {
      {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq - 0 1", ""},
      {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w - - 0 1", "a2a3:1 e2e4:2"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a2a3:1 e2e4:2"},
  };
  struct Chess960On {
    Chess960On() { chess960 = true; }
    ~Chess960On() { chess960 = false; }
  } on;
  std::vector<BookEntryToWrite> entries;
  for (const Case &c : cases) {
    SetUpPosition(c.fen);
    entries.push_back({BookKey(), BookCode("a2a3"), 1});
    entries.push_back({BookKey(), BookCode("e2e4"), 2});
  }
  bool opened;
  std::string path = WriteBookFile(entries);
  EXPECT_EQ(Open(path, &opened), "");
  ASSERT_TRUE(opened);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    SetUpPosition(c.fen);
    EXPECT_EQ(MovesFound(), c.moves);
  }
}
