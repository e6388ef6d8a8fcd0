#include "support/wait_until.h"

#include <thread>

namespace tolvane::testing {

void WaitUntil(const std::function<bool()>& condition) {
  // No deadline and no sleep: the wait ends when the condition holds, how
  // slowly the machine gets there decides nothing.
  while (!condition()) std::this_thread::yield();
}

}  // namespace tolvane::testing
