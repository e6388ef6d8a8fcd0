// The window program on a real X server with a window manager, for what
// offscreen windows cannot show: frames, placement, keyboard focus.
// `./dev test` starts Xvfb with openbox and runs these with DISPLAY set;
// without a display (the build's listing of the tests, a plain ctest) Qt
// runs offscreen and every test skips itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "support/ui_test_env.h"

int main(int argc, char** argv) {
  const char* display = ::getenv("DISPLAY");
  const bool hasDisplay = display != nullptr && *display != '\0';
  tolvane::testing::PrepareUiTestEnvironment(hasDisplay ? "xcb" : "offscreen", false);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
