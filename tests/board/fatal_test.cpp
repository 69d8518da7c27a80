// The fatal-error exit: one "ERROR: " line on standard output, then the end of the program with
// a failure status; and the engine itself taking that exit when its table cannot be had.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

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
// entries, 640 MiB) stops with status 1 and says why on a line of its own. The engine's memory
// is capped for the run: under the address sanitizer through its largest allocation (it maps
// far more address space than any limit would allow), otherwise through the shell's ulimit.
TEST(Fatal, EngineWithoutMemoryForItsTableExitsWithStatusOne) {
  std::string dir = MakeTempDir();
  WriteFile(dir, "input.txt", "xboard\nmemory 1000\nnew\nquit\n");
#ifdef __SANITIZE_ADDRESS__
  const std::string cap = "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=64 ";
#else
  const std::string cap = "ulimit -v 300000; ";
#endif
  std::string command = "cd " + dir + " && " + cap + "MORVALA_KEY_SEED=1 " + MORVALA_BINARY +
                        " < input.txt 2>/dev/null";
  int status;
  std::string out = RunCommand(command, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_EQ(LinesStartingWith(out, "ERROR"),
            std::vector<std::string>{"ERROR: out of memory for a transposition table of 671088640 bytes"})
      << out;
  EXPECT_TRUE(Contains(out, " --> 671088640 bytes\nERROR: ")) << out;
  EXPECT_FALSE(Contains(out, "morvala terminating")) << out;
}
