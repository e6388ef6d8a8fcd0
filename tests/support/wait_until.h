// Waiting for what another thread or process is certain to do.
#pragma once

#include <functional>

namespace tolvane::testing {

/// Returns once condition holds, looking again every millisecond. It has
/// no deadline, so that a busy machine cannot fail the test: what it waits
/// for comes unless the code under test is broken, and the test program's
/// timeout reports that hang.
void WaitUntil(const std::function<bool()>& condition);

}  // namespace tolvane::testing
