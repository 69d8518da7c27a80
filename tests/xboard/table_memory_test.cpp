// The tables under xboard are made at "new", not at the engine's first move: a game of the
// strong style holds its table by the time "new" is answered, and the classic style gives the
// strong table back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support.h"

namespace {

// The resident memory of a process in megabytes, from /proc; -1 when it cannot be read.
long ResidentMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

// The resident megabytes after "memory 256", "new" and a ping answered, in a settings file's
// style.
long MegabytesAfterNew(const std::string &settings) {
  std::string dir = MakeTempDir();
  WriteFile(dir, "morvala.ini", settings);
  InteractiveEngine engine;
  if (!StartInteractiveEngine(engine, {}, dir)) return -1;
  SendToEngine(engine, "xboard\nprotover 2\nmemory 256\nnew\nping 7\n");
  if (!ReadEngineUntil(engine, "pong 7\n")) return -1;
  long megabytes = ResidentMegabytes(engine.pid);
  SendToEngine(engine, "quit\n");
  FinishEngine(engine);
  return megabytes;
}

}  // namespace

TEST(TableMemory, TheStrongTableIsMadeAtNewNotAtTheFirstMove) {
  long classic = MegabytesAfterNew("* strong_play 0\n");
  long strong = MegabytesAfterNew("* strong_play 1\n");
  ASSERT_GT(classic, 0);
  EXPECT_GE(strong - classic, 60) << classic << " MB classic, " << strong << " MB strong";
}
