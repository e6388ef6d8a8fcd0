// Ctrl-C, SIGTERM and SIGHUP as a request to stop the running command
// instead of ending the program where it stands.
#pragma once

#include <signal.h>

#include <atomic>

namespace tolvane::cli {

/// While it lives, SIGINT, SIGTERM and SIGHUP do not end the program but set
/// Requested() and, when given, stop (a search's StopRequested), so that the
/// command ends by its own paths and every resource, temporary files
/// included, is released. Constructing one clears an earlier request.
class InterruptAsStop {
 public:
  explicit InterruptAsStop(std::atomic<bool>* stop = nullptr);
  ~InterruptAsStop();
  InterruptAsStop(const InterruptAsStop&) = delete;
  InterruptAsStop& operator=(const InterruptAsStop&) = delete;
  static bool Requested() noexcept;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[std::size(kSignals)] {};
};

}  // namespace tolvane::cli
