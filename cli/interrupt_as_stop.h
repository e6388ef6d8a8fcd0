// Ctrl-C as a request to stop the running command instead of the program.
#pragma once

#include <signal.h>

#include <array>

namespace tolvane::cli {

/// While it lives, Ctrl-C (and SIGTERM, SIGHUP: a closed terminal, a
/// system shutting down) does not end the program but sets Requested(),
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
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kSignals.size()> saved_{};
};

}  // namespace tolvane::cli
