// The window program's tests run offscreen unless told otherwise: ctest and
// gtest_discover_tests start this binary without a display.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <string>

namespace {

/// Qt wants a private runtime directory; give it one of our own rather than
/// let it complain about a missing or shared one.
void EnsureRuntimeDir() {
  if (getenv("XDG_RUNTIME_DIR") != nullptr) return;
  const std::string dir = "/tmp/tolvane-ui-tests-" + std::to_string(getuid());
  ::mkdir(dir.c_str(), 0700);
  ::chmod(dir.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // No test here listens to the sound; the ones that check it switch to the disk driver.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  EnsureRuntimeDir();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
