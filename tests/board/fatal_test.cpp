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
// entries, 640 MiB) takes one half as large, and so on until the memory is had, says so on a
// line of its own and plays on. The engine's memory is capped for the run: under the address
// sanitizer through its largest allocation (it maps far more address space than any limit would
// allow), otherwise through the shell's ulimit.
TEST(Fatal, EngineWithoutMemoryForItsTableTakesASmallerOne) {
  std::string dir = MakeTempDir();
  WriteFile(dir, "input.txt", "xboard\nmemory 1000\nnew\nsd 1\ngo\nquit\n");
#ifdef __SANITIZE_ADDRESS__
  const std::string cap = "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=64 ";
  const std::vector<int> bits = {21};  // 40 MiB, the first size below 64 MiB
#else
  const std::string cap = "ulimit -v 300000; ";
  const std::vector<int> bits = {23};  // 160 MiB, the first size that leaves room below 300 MB
#endif
  std::string command = "cd " + dir + " && " + cap + "MORVALA_KEY_SEED=1 " + MORVALA_BINARY +
                        " < input.txt 2>/dev/null";
  int status;
  std::string out = RunCommand(command, &status);
  EXPECT_EQ(status, 0) << out;
  std::string used = std::to_string(20 << (bits[0] - 20));
  EXPECT_EQ(LinesStartingWith(out, "Error"),
            std::vector<std::string>{"Error (memory): no room for a table of 640 MB (the memory could not be had); "
                                     "using " + used + " MB"})
      << out;
  EXPECT_TRUE(LinesStartingWith(out, "ERROR").empty()) << out;
  EXPECT_EQ(AllocatedTableBits(out), bits) << out;
  EXPECT_EQ(LinesStartingWith(out, "move ").size(), 1u) << out;
  EXPECT_TRUE(Contains(out, "morvala terminating")) << out;
}
