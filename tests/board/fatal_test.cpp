// The fatal-error exit: one "ERROR: " line on standard output, then the end of the program with
// a failure status; and the engine taking a smaller table instead when its table cannot be had.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/fatal.h"
#include "support.h"

TEST(Fatal, FatalErrorPrintsOneErrorLineAndEndsWithAFailureStatus) {
  // The message goes to standard output; the dying process sends it to standard error instead.
  EXPECT_EXIT(
      {
        fflush(stdout);
        dup2(2, 1);
        FatalError("out of memory for a move list");
      },
      testing::ExitedWithCode(1), "^ERROR: out of memory for a move list\n$");
}

// The engine asked for a table its memory cannot hold (xboard's "memory 1000" wants 2^25
// entries, 640 MiB; UCI's Hash 4096 a strong table of 4096 MB or a classic one of 2560 MB)
// takes one half as large, and so on until the memory is had, says so on a line of its own and
// plays on. The engine's memory is capped for the run: under the address sanitizer through its
// largest allocation (it maps far more address space than any limit would allow), otherwise
// through the shell's ulimit.
TEST(Fatal, EngineWithoutMemoryForItsTableTakesASmallerOne) {
#ifdef __SANITIZE_ADDRESS__
  const std::string cap = "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=64 ";
  const bool sanitized = true;
#else
  const std::string cap = "ulimit -v 300000; ";
  const bool sanitized = false;
#endif
  struct Case {
    const char *name, *input, *wanted;
    int usedSanitized, usedPlain;  // megabytes: the first size below 64 MiB, or that leaves room below 300 MB
  } cases[] = {
      {"xboard memory", "xboard\nmemory 1000\nnew\nsd 1\ngo\nquit\n", "640", 40, 160},
      {"UCI Hash, strong", "uci\nsetoption name Hash value 4096\ngo depth 1\nquit\n", "4096", 64, 256},
      {"UCI Hash, classic", "uci\nsetoption name Style value classic\nsetoption name Hash value 4096\n"
       "go depth 1\nquit\n", "2560", 40, 160},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = MakeTempDir();
    WriteFile(dir, "input.txt", c.input);
    std::string command = "cd " + dir + " && " + cap + "MORVALA_KEY_SEED=1 " + MORVALA_BINARY +
                          " < input.txt 2>/dev/null";
    int status;
    std::string out = RunCommand(command, &status);
    EXPECT_EQ(status, 0) << out;
    bool uci = c.input[0] == 'u';
    std::string line = std::string(uci ? "info string " : "") + "Error (memory): no room for a table of " + c.wanted +
                       " MB (the memory could not be had); using " +
                       std::to_string(sanitized ? c.usedSanitized : c.usedPlain) + " MB";
    EXPECT_EQ(LinesStartingWith(out, uci ? "info string Error" : "Error"), std::vector<std::string>{line}) << out;
    EXPECT_TRUE(LinesStartingWithAny(out, {"ERROR", "info string ERROR"}).empty()) << out;
    EXPECT_EQ(LinesStartingWithAny(out, {"move ", "bestmove "}).size(), 1u) << out;
  }
}
