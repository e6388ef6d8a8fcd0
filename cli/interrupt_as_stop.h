// Ctrl-C as a request to stop the running command instead of the program.
#pragma once

#include <signal.h>

namespace tolvane::cli {

/// While it lives, Ctrl-C, SIGTERM and SIGHUP do not end the program but
/// set Requested(), which the alternate search (through its observer),
/// playback and the copies of extract --all poll, so that they end their
/// command normally and every resource is released.
/// Constructing one clears an earlier request.
class InterruptAsStop {
 public:
  InterruptAsStop();
  ~InterruptAsStop();
  InterruptAsStop(const InterruptAsStop&) = delete;
  InterruptAsStop& operator=(const InterruptAsStop&) = delete;
  static bool Requested() noexcept;

 private:
  struct sigaction saved_[3]{};  // SIGINT, SIGTERM, SIGHUP
};

}  // namespace tolvane::cli
