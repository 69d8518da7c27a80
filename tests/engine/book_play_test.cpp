// The opening book in play through the real engine: book moves without a search in both styles,
// none in analysis, the default book, the settings keys and options that choose another file or
// switch the book off, the message of a bad file, "bk" and "hint" with a book, and Debian's book.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine/opening_book.h"
#include "settings/settings.h"
#include "support.h"
#include "tables/book.h"
#include "tables/book_writer.h"

namespace {

// The thinking lines of a search in the output ("depth score time nodes path").
int ThinkingLines(const std::string &out) {
  static const std::regex line(" ?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ .*");
  int count = 0;
  for (const std::string &l : SplitLines(out))
    if (std::regex_match(l, line)) count++;
  return count;
}

// A book for White's first two moves: 1.e4 (d4 has weight 0, so it is never chosen), and after
// 1...e5 2.Nf3; nothing later. Made with the engine's own keys in this process.
std::string OpeningBook() {
  InitBoardForTests();
  return WriteBookFile({{BookKeyOfLine(""), BookCode("e2e4"), 3},
                        {BookKeyOfLine(""), BookCode("d2d4"), 0},
                        {BookKeyOfLine("e2e4 e7e5"), BookCode("g1f3"), 1},
                        {BookKeyOfLine("e2e4 e7e5 g1f3 b8c6"), BookCode("e1h1"), 1}});  // not yet legal
}

// Sets MORVALA_DEFAULT_BOOK for the engines this test starts (null: unset, so that the built-in
// default applies) and puts the tests' empty value back at the end.
struct DefaultBook {
  explicit DefaultBook(const char *file) {
    if (file) setenv("MORVALA_DEFAULT_BOOK", file, 1);
    else unsetenv("MORVALA_DEFAULT_BOOK");
  }
  ~DefaultBook() { setenv("MORVALA_DEFAULT_BOOK", "", 1); }
};

// The part of the output after `marker` (all of it when the marker is missing).
std::string After(const std::string &out, const std::string &marker) {
  size_t at = out.find(marker);
  return at == std::string::npos ? out : out.substr(at + marker.size());
}

}  // namespace

TEST(BookPlay, BookMovesGoOutWithoutASearchInBothStyles) {
  // White's first two moves come from the book, without a thinking line; the third position is
  // not in the book (its entry names no legal move), so the search finds that move.
  std::string book = OpeningBook();
  for (const char *style : {"0", "1"}) {
    SCOPED_TRACE(std::string("strong_play ") + style);
    std::string ini = std::string("* book_file ") + book + "\n* strong_play " + style + "\n";
    std::string out = RunSession("sd 2\ngo\ne7e5\nping 1\nb8c6\nping 2\nquit\n", ini);
    std::vector<std::string> moves = LinesStartingWith(out, "move ");
    ASSERT_EQ(moves.size(), 3u) << out;
    EXPECT_EQ(moves[0], "move e2e4");
    EXPECT_EQ(moves[1], "move g1f3");
    std::string beforePing = out.substr(0, out.find("pong 1\n"));
    EXPECT_EQ(ThinkingLines(beforePing), 0) << out;
    EXPECT_GT(ThinkingLines(After(out, "pong 1\n")), 0) << out;
    EXPECT_EQ(LinesStartingWith(out, "Error"), std::vector<std::string>{}) << out;
  }
}

TEST(BookPlay, AnalysisAndForceModePlayNoBookMove) {
  // In analysis the position of the book is searched and no move goes out; in force mode the
  // engine waits, and "go" then plays the book move of the position reached.
  std::string ini = "* book_file " + OpeningBook() + "\n";
  std::string dir = MakeTempDir();
  WriteFile(dir, "morvala.ini", ini);
  InteractiveEngine engine;
  ASSERT_TRUE(StartInteractiveEngine(engine, {}, dir));
  ASSERT_TRUE(SendToEngine(engine, "xboard\nnew\npost\nanalyze\n"));
  EXPECT_TRUE(ReadEngineUntil(engine, "\n 2 ")) << engine.output;  // the second iteration's line
  SendToEngine(engine, "exit\nquit\n");
  FinishEngine(engine);
  EXPECT_EQ(CountLinesStartingWith(engine.output, "move "), 0) << engine.output;
  std::string forced = RunSession("force\nping 1\ne2e4\ne7e5\nping 2\nsd 2\ngo\nquit\n", ini);
  EXPECT_EQ(CountLinesStartingWith(forced.substr(0, forced.find("pong 2\n")), "move "), 0) << forced;
  EXPECT_EQ(LinesStartingWith(forced, "move "), std::vector<std::string>{"move g1f3"}) << forced;
  EXPECT_EQ(ThinkingLines(forced), 0) << forced;
}

TEST(BookPlay, SettingsAndOptionsChooseTheBookOrSwitchItOff) {
  std::string book = OpeningBook();
  std::string missing = MakeTempDir() + "/none.bin";
  struct Case {
    const char *name;
    std::string defaultBook;  // MORVALA_DEFAULT_BOOK
    std::string ini;
    std::string options;      // option lines before "new"
    bool fromBook;
    std::string error;        // the one error line expected, "" for none
  } cases[] = {
      {"default book", book, "", "", true, ""},
      {"default book switched off", book, "* use_book 0\n", "", false, ""},
      {"default book unchecked", book, "", "option Own book=0\n", false, ""},
      {"unchecked, then checked again", book, "", "option Own book=0\noption Own book=1\n", true, ""},
      {"the file's use_book 0 is overruled by the option", book, "* use_book 0\n", "option Own book=1\n", true, ""},
      {"default book not installed", missing, "", "", false, ""},
      {"no default book", "", "", "", false, ""},
      {"file from the settings", "", "* book_file " + book + "\n", "", true, ""},
      {"file from the option", "", "", "option Book file=" + book + "\n", true, ""},
      {"option over the settings file", "", "* book_file " + missing + "\n", "option Book file=" + book + "\n",
       true, ""},
      {"empty option: the default book again", book, "", "option Book file=" + missing + "\noption Book file=\n",
       true, "Error (book): " + missing + ": No such file or directory; playing without a book"},
      {"missing file", book, "* book_file " + missing + "\n", "", false,
       "Error (book): " + missing + ": No such file or directory; playing without a book"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DefaultBook defaultBook(c.defaultBook.c_str());
    std::string out = RunEngineWithSettings("xboard\n" + c.options + "new\nsd 2\ngo\nnew\nsd 2\ngo\nquit\n", c.ini);
    std::vector<std::string> moves = LinesStartingWith(out, "move ");
    ASSERT_EQ(moves.size(), 2u) << out;
    EXPECT_EQ(ThinkingLines(out) == 0, c.fromBook) << out;
    if (c.fromBook) {
      EXPECT_EQ(moves, (std::vector<std::string>{"move e2e4", "move e2e4"}));
    }
    std::vector<std::string> errors = LinesStartingWith(out, "Error");
    EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error}) << out;
  }
}

TEST(BookPlay, TheOptionsShowTheBookInForce) {
  std::string book = OpeningBook();
  struct Case {
    const char *name;
    std::string defaultBook;
    std::string ini;
    std::string options;
    std::vector<std::string> lines;
  } cases[] = {
      {"default book", book, "", "",
       {"feature option=\"Own book -check 1\"", "feature option=\"Book file -file " + book + "\""}},
      {"settings file", "", "* use_book 0\n* book_file /books/a.bin\n", "",
       {"feature option=\"Own book -check 0\"", "feature option=\"Book file -file /books/a.bin\""}},
      {"options with a blank in the name", "", "", "option Own book=0\noption Book file=/my books/b.bin\n",
       {"feature option=\"Own book -check 0\"", "feature option=\"Book file -file /my books/b.bin\""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DefaultBook defaultBook(c.defaultBook.c_str());
    std::string out = RunEngineWithSettings("xboard\n" + c.options + "new\nprotover 2\nquit\n", c.ini);
    EXPECT_EQ(LinesStartingWithAny(out, {"feature option=\"Own book", "feature option=\"Book file"}), c.lines) << out;
  }
  // OK in the dialog with the book in force changes and prints nothing.
  DefaultBook defaultBook(book.c_str());
  std::string out = RunSession("ping 1\noption Own book=1\noption Book file=" + book + "\nping 2\nquit\n");
  size_t from = out.find("pong 1\n"), to = out.find("pong 2\n");
  ASSERT_LT(from, to) << out;
  EXPECT_EQ(out.substr(from, to - from), "pong 1\n");
}

TEST(BookPlay, BkListsTheSharesAndHintTakesTheHeaviestMove) {
  // Heaviest first, a code for no legal move left out; a position outside the book keeps the
  // text of an engine without a book.
  InitBoardForTests();
  uint64_t start = BookKeyOfLine("");
  std::string book = WriteBookFile({{start, BookCode("d2d4"), 1}, {start, BookCode("e2e4"), 6},
                                    {start, BookCode("g1f3"), 1}, {start, BookCode("e1e2"), 9}});
  std::string ini = "* book_file " + book + "\n";
  std::string out = RunSession("bk\nhint\nping 1\nforce\ng1f3\nbk\nping 2\nquit\n", ini);
  EXPECT_TRUE(Contains(out, "\n e2e4   75.0%\n d2d4   12.5%\n g1f3   12.5%\n\nHint: e2e4\npong 1\n")) << out;
  EXPECT_TRUE(Contains(out, "\n no book\n\npong 2\n")) << out;
  // With the book switched off "bk" says so in the start position too.
  std::string off = RunSession("bk\nping 1\nquit\n", ini + "* use_book 0\n");
  EXPECT_TRUE(Contains(off, " bytes\n no book\n\npong 1\n")) << off;
}

TEST(BookPlay, DebiansBookIsTheDefault) {
  if (access(DEFAULT_BOOK_FILE, R_OK) != 0) GTEST_SKIP() << "gnuchess-book is not installed";
  // The start position has 13 entries in it, e2e4 (12135) the heaviest, then d2d4 (11257).
  InitBoardForTests();
  SetUpLine("startpos", "");
  testing::internal::CaptureStdout();
  bool opened = OpenBook(DEFAULT_BOOK_FILE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(opened);
  BookMoves found;
  FindBookMoves(found);
  CloseBook();
  ASSERT_EQ(found.count, 13);
  std::vector<std::pair<uint64_t, std::string>> weighted;
  for (int i = 0; i < found.count; i++) weighted.push_back({found.moves[i].weight, MoveCoordinates(found.moves[i].move)});
  std::sort(weighted.rbegin(), weighted.rend());
  EXPECT_EQ(weighted[0], (std::pair<uint64_t, std::string>{12135, "e2e4"}));
  EXPECT_EQ(weighted[1], (std::pair<uint64_t, std::string>{11257, "d2d4"}));
  // Without settings the engine takes its first move from it, without a search.
  DefaultBook defaultBook(nullptr);
  EXPECT_STREQ(DefaultBookFile(), DEFAULT_BOOK_FILE);
  std::string out = RunSession("st 10\ngo\nquit\n");
  std::vector<std::string> moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 1u) << out;
  bool inBook = false;
  for (const auto &w : weighted) inBook = inBook || moves[0] == "move " + w.second;
  EXPECT_TRUE(inBook) << out;
  EXPECT_EQ(ThinkingLines(out), 0) << out;
  // "bk" lists the 13 moves, heaviest first, with shares that add up to 100 percent.
  out = RunSession("bk\nping 1\nquit\n");
  std::string listing = out.substr(0, out.find("pong 1\n"));
  std::vector<std::string> lines = LinesStartingWith(listing.substr(listing.find(" e2e4 ")), " ");
  ASSERT_EQ(lines.size(), 13u) << out;
  EXPECT_EQ(lines[1].substr(0, 6), " d2d4 ");
  double sum = 0;
  for (const std::string &line : lines) sum += std::stod(line.substr(6));
  EXPECT_NEAR(sum, 100.0, 0.7);
  EXPECT_NEAR(std::stod(lines[0].substr(6)), 100.0 * 12135 / (double)found.totalWeight, 0.05) << out;
}

TEST(BookPlay, TheFrontEndsSwitchAndFileOpenAndCloseTheBook) {
  // What a UCI front end calls for OwnBook and Book File: the book follows both at once.
  std::string book = OpeningBook();
  std::string other = WriteBookFile({{BookKeyOfLine(""), BookCode("g1f3"), 1}});
  std::string missing = MakeTempDir() + "/none.bin";
  DefaultBook defaultBook(book.c_str());
  struct Step {
    const char *name;
    int ownBook;         // -1: SetOwnBook not called
    const char *file;    // null: SetBookFileName not called
    const char *move;    // the book move of the start position, "" for none
    bool error;          // one error line
  } steps[] = {
      {"the default book", 1, "", "e2e4", false},
      {"another file", -1, other.c_str(), "g1f3", false},
      {"switched off", 0, nullptr, "", false},
      {"a file chosen while off opens nothing", -1, missing.c_str(), "", false},
      {"on again: the missing file", 1, nullptr, "", true},
      {"the same choice again says nothing", 1, nullptr, "", false},
      {"back to the default", -1, "", "e2e4", false},
  };
  testing::internal::CaptureStdout();
  ResetSettings();
  testing::internal::GetCapturedStdout();
  SetUpLine("startpos", "");
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    testing::internal::CaptureStdout();
    if (s.ownBook >= 0) SetOwnBook(s.ownBook == 1);
    if (s.file) SetBookFileName(s.file);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountLinesStartingWith(out, "Error (book): "), s.error ? 1 : 0) << out;
    EXPECT_EQ(IsBookOpen(), *s.move != 0);
    Move move = {0, 0, 0, 0, 0};
    EXPECT_EQ(ChooseBookMove(move), *s.move != 0);
    if (*s.move) {
      EXPECT_EQ(MoveCoordinates(move), s.move);
    }
  }
  SetOwnBook(false);
  ResetSettings();
}

TEST(BookPlay, UciOwnBookAndBookFileChooseTheBookForMovesOfTheGame) {
  // Under UCI the book answers a "go" of the game (clock, move time or none) with its move and
  // an info string, never an analysis or a ponder search; OwnBook and Book File, or the settings
  // file's keys, choose it, the options over the file.
  std::string book = OpeningBook();
  const std::string bookOption = "setoption name Book File value " + book + "\n";
  struct Case {
    const char *what;
    std::string ini, lines;
    bool fromBook;
    const char *move;  // the book's move where fromBook
  };
  const Case cases[] = {
      {"clock", "", bookOption + "position startpos\ngo wtime 5000 btime 5000\n", true, "e2e4"},
      {"move time, second move", "", bookOption + "position startpos moves e2e4 e7e5\ngo movetime 50\n", true, "g1f3"},
      {"OwnBook off", "", bookOption + "setoption name OwnBook value false\nposition startpos\ngo movetime 50\n", false, ""},
      {"depth", "", bookOption + "position startpos\ngo depth 1\n", false, ""},
      {"infinite", "", bookOption + "position startpos\ngo infinite\nstop\n", false, ""},
      {"search moves", "", bookOption + "position startpos\ngo movetime 50 searchmoves e2e4\n", false, ""},
      {"settings file", "* book_file " + book + "\n", "position startpos\ngo movetime 50\n", true, "e2e4"},
      {"use_book 0", "* book_file " + book + "\n* use_book 0\n", "position startpos\ngo movetime 50\n", false, ""},
      {"OwnBook over use_book 0", "* book_file " + book + "\n* use_book 0\n",
       "setoption name OwnBook value true\nucinewgame\nposition startpos\ngo movetime 50\n", true, "e2e4"},
      {"no book: <empty> and no default", "* book_file " + book + "\n",
       "setoption name Book File value <empty>\nposition startpos\ngo movetime 50\n", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = RunEngineWithSettings("uci\n" + c.lines + "isready\nquit\n", c.ini);
    std::vector<std::string> best = LinesStartingWith(out, "bestmove ");
    ASSERT_EQ(best.size(), 1u) << out;
    EXPECT_EQ(Contains(out, "info string book move"), c.fromBook) << out;
    if (c.fromBook) EXPECT_EQ(best[0], std::string("bestmove ") + c.move) << out;
    else EXPECT_GT(CountLinesStartingWith(out, "info depth "), 0) << out;
    EXPECT_FALSE(Contains(out, "Error")) << out;
  }
}
