// The test program's entry: the settings take their built-in values first, as in the engine and
// the tools, and no default book is used by this process or the engines it starts (a test that
// wants one sets MORVALA_DEFAULT_BOOK itself), then the tests run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "settings/settings.h"

int main(int argc, char **argv) {
  ResetSettings();
  setenv("MORVALA_DEFAULT_BOOK", "", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
