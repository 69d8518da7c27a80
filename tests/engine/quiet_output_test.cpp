// Standard output sent nowhere and back: what is printed meanwhile is lost, what comes before
// and after reaches the console in order, and no descriptor is left open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/quiet_output.h"

namespace {

// The lowest free descriptor: what the next open gets.
int LowestFreeDescriptor() {
  int fd = open("/dev/null", O_RDONLY);
  close(fd);
  return fd;
}

}  // namespace

TEST(QuietOutput, PrintsNothingWhileNowhereAndEverythingElseInOrder) {
  char path[] = "/tmp/morvala-quiet-XXXXXX";
  int file = mkstemp(path);
  ASSERT_GE(file, 0);
  fflush(stdout);
  int saved = dup(1);
  dup2(file, 1);  // the console of this test is the file
  close(file);
  int freeBefore = LowestFreeDescriptor();
  // Buffered output on both sides of each switch: the file is no terminal, so stdout keeps
  // whole blocks until it is flushed.
  for (int round = 0; round < 2; round++) {
    printf("shown %d\n", round);
    int console = SendOutputNowhere();
    printf("hidden %d\n", round);
    SendOutputToConsole(console);
  }
  printf("shown last\n");
  fflush(stdout);
  int freeAfter = LowestFreeDescriptor();
  dup2(saved, 1);
  close(saved);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  unlink(path);
  EXPECT_EQ(text.str(), "shown 0\nshown 1\nshown last\n");
  EXPECT_EQ(freeAfter, freeBefore);
}
