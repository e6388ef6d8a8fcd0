#include "support/ui_test_env.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace tolvane::testing {

void PrepareUiTestEnvironment(const char* platform, bool keep) {
  // No test listens to the sound unless it switches to the disk driver.
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::string dir = "/tmp/tolvane-ui-tests-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    ::chmod(dir.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  if (keep && ::getenv("QT_QPA_PLATFORM") != nullptr) return;
  if (std::string(platform) != "offscreen") {
    ::setenv("QT_QPA_PLATFORM", platform, 1);
    return;
  }
  // Offscreen, the screen is 800x600 as the smallest screens users have,
  // rather than Qt's roomy default: windows and boxes must fit it.
  // Test programs start side by side (ctest -j) and read the file as they
  // start: it is written aside and renamed into place whole.
  const std::string config = std::string(::getenv("XDG_RUNTIME_DIR")) + "/offscreen-screen.json";
  const std::string aside = config + "." + std::to_string(::getpid());
  std::ofstream(aside) << R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 800,)"
                          R"( "height": 600, "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})";
  std::rename(aside.c_str(), config.c_str());
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
}

}  // namespace tolvane::testing
