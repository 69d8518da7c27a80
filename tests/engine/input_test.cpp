// The engine's input while it searches, over both protocols: long lines that come during a
// search are kept whole or refused alone, and the short commands after them are still read.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support.h"

namespace {

const int waitMs = 30000;  // milliseconds for each awaited line; the searches run far longer

// `text` followed by blanks up to `length` characters, and a line end.
std::string PaddedLine(const std::string &text, size_t length) {
  return text + std::string(length - text.size(), ' ') + "\n";
}

// True when the engine ends its output by itself (after a "quit") within the wait, while its
// input is still open.
bool EndsByItself(InteractiveEngine &engine) {
  auto start = std::chrono::steady_clock::now();
  ReadEngineUntil(engine, std::string(1, '\0'), 0, waitMs);  // no such byte: reads to the end
  return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(waitMs);
}

}  // namespace

// Lines that come while a search runs never crowd out the lines after them: a line within the
// limit is kept whole and carried out after the search, a longer one is refused alone with its
// length, and stop, isready, "?", ping and quit after them are obeyed.
TEST(Input, LongLinesDuringASearchLeaveTheLinesAfterThemReadable) {
  const std::string e4e5 = "position startpos moves e2e4 e7e5";
  struct Case {
    const char *name;
    std::string start;      // the session up to the search
    std::string searching;  // output that shows the search runs
    std::string during;     // sent while it runs
    std::vector<std::string> prefixes;
    std::vector<std::string> lines;  // the output lines with those prefixes, in order
  } cases[] = {
      {"UCI: two lines of the longest length are kept whole",
       "uci\nposition startpos\ngo infinite\n", "info depth 3 ",
       PaddedLine(e4e5, 65536) + PaddedLine(e4e5 + " g1f3", 65536) + "stop\nisready\ngo depth 1\nquit\n",
       {"bestmove", "readyok", "info string Error"},
       {"bestmove w", "readyok", "bestmove b"}},
      {"UCI: three lines of 50000 characters are kept whole",
       "uci\nposition startpos\ngo infinite\n", "info depth 3 ",
       PaddedLine("position startpos moves e2e4", 50000) + PaddedLine(e4e5, 50000) +
           PaddedLine(e4e5 + " g1f3", 50000) + "stop\nisready\ngo depth 1\nquit\n",
       {"bestmove", "readyok", "info string Error"},
       {"bestmove w", "readyok", "bestmove b"}},
      {"UCI: lines beyond the limit are refused alone, with their length",
       "uci\nposition startpos\ngo infinite\n", "info depth 3 ",
       PaddedLine(e4e5, 70000) + "isready\n" + std::string(300000, 'x') + "\nstop\ngo depth 1\nquit\n",
       {"bestmove", "readyok", "info string Error"},
       {"info string Error (line too long): 70000 characters", "readyok",
        "info string Error (line too long): 300000 characters", "bestmove w", "bestmove w"}},
      {"xboard: two lines beyond the limit, then ?, force and ping",
       "xboard\nnew\npost\nst 30\ngo\n", "\n 3 ",
       PaddedLine("ping 5", 65537) + PaddedLine("ping 6", 65537) + "?\nforce\nping 7\nquit\n",
       {"move", "pong", "Error", "morvala terminating"},
       {"Error (line too long): 65537 characters", "Error (line too long): 65537 characters", "move w",
        "pong 7", "morvala terminating!"}},
      {"xboard: two lines of the longest length wait for the move",
       "xboard\nnew\npost\nst 30\ngo\n", "\n 3 ",
       PaddedLine("ping 5", 65536) + PaddedLine("ping 6", 65536) + "?\nping 7\nquit\n",
       {"move", "pong", "Error", "morvala terminating"},
       {"move w", "pong 5", "pong 6", "pong 7", "morvala terminating!"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    InteractiveEngine engine;
    ASSERT_TRUE(StartInteractiveEngine(engine));
    ASSERT_TRUE(SendToEngine(engine, c.start));
    ASSERT_TRUE(ReadEngineUntil(engine, c.searching, 0, waitMs)) << engine.output;
    size_t sent = engine.output.size();
    ASSERT_TRUE(SendToEngine(engine, c.during));
    EXPECT_TRUE(EndsByItself(engine)) << "the engine did not obey quit\n" << engine.output.substr(sent, 3000);
    FinishEngine(engine);
    // A move shows as its side: "w" when it starts on the first two ranks, "b" on the last two.
    std::vector<std::string> lines;
    for (std::string line : LinesStartingWithAny(engine.output.substr(sent), c.prefixes)) {
      size_t at = line.rfind("move ", 0) == 0 ? 5 : line.rfind("bestmove ", 0) == 0 ? 9 : 0;
      if (at && line.size() >= at + 4) {
        char rank = line[at + 1];
        line = line.substr(0, at) + (rank <= '2' ? "w" : rank >= '7' ? "b" : "?");
      }
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines) << engine.output.substr(sent, 3000);
  }
}
