// The window program's tests run offscreen unless told otherwise: ctest and
// gtest_discover_tests start this binary without a display.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/ui_test_env.h"

int main(int argc, char** argv) {
  tolvane::testing::PrepareUiTestEnvironment("offscreen", true);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
