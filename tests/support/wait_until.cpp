#include "support/wait_until.h"

#include <chrono>
#include <thread>

namespace tolvane::testing {

void WaitUntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace tolvane::testing
