#include "support/ui_test_env.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tolvane::testing {

void PrepareUiTestEnvironment(const char* platform, bool keep) {
  ::setenv("QT_QPA_PLATFORM", platform, keep ? 0 : 1);
  // No test listens to the sound unless it switches to the disk driver.
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (::getenv("XDG_RUNTIME_DIR") != nullptr) return;
  const std::string dir = "/tmp/tolvane-ui-tests-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  ::chmod(dir.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

}  // namespace tolvane::testing
