// The fixture of the evaluation tests: the process-wide evaluation state from its built-in
// values at the start of every test and again at its end.
#pragma once

// includes
#include <gtest/gtest.h>

#include "classic/eval.h"
#include "settings/settings.h"
#include "support.h"

// types

// The evaluation state is process-wide: every test starts from the built-in values and leaves
// them behind.
class Eval : public testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    ResetEvalState();
    InitBoardForTests();
  }
  void TearDown() override {
    ResetSettings();
    ResetEvalState();
  }
  // PrepareEvalTables writes an empty line between the two colours' sums.
  static void Prepare() {
    testing::internal::CaptureStdout();
    PrepareEvalTables();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
  }
};
