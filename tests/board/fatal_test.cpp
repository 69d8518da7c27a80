// The fatal-error exit: one "ERROR: " line on standard output, then the end of the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "board/fatal.h"

TEST(Fatal, FatalErrorPrintsOneErrorLineAndEndsWithStatusZero) {
  // The message goes to standard output; the dying process sends it to standard error instead.
  EXPECT_EXIT(
      {
        fflush(stdout);
        dup2(2, 1);
        FatalError("malloc van ptr mislukt");
      },
      testing::ExitedWithCode(0), "^ERROR: malloc van ptr mislukt\n$");
}
