// Runs a check in a child process without root's rights, so that permission
// failures are real also when the tests run as root (as CI does).
#pragma once

#include <functional>

namespace tolvane::testing {

/// Runs body in a forked child that has given up root (uid/gid 65534) when
/// it had it, and returns the child's result: body's value, or -1 if it
/// raised anything or died.
int RunUnprivileged(const std::function<int()>& body);

}  // namespace tolvane::testing
