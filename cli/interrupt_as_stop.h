// Ctrl-C as a request to stop the running command instead of the program.
#pragma once

#include <signal.h>

namespace tolvane::cli {

/// While it lives, Ctrl-C does not end the program but sets Requested(),
/// which the alternate search (through its observer) and playback poll, so
/// that they end their command normally and every resource is released.
/// Constructing one clears an earlier request.
class InterruptAsStop {
 public:
  InterruptAsStop();
  ~InterruptAsStop();
  InterruptAsStop(const InterruptAsStop&) = delete;
  InterruptAsStop& operator=(const InterruptAsStop&) = delete;
  static bool Requested() noexcept;

 private:
  struct sigaction saved_ {};
};

}  // namespace tolvane::cli
