// The test program's entry: the settings take their built-in values first, as in the engine and
// the tools, then the tests run.
#include <gtest/gtest.h>

#include "settings/settings.h"

int main(int argc, char **argv) {
  ResetSettings();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
