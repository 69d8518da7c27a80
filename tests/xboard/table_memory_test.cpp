// The tables under xboard are made at "new", not at the engine's first move: a game of the
// strong style holds its table by the time "new" is answered, and the classic style gives the
// strong table back.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {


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
