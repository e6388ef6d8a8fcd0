// Ctrl-C, SIGTERM and SIGHUP as a request to stop the running command
// instead of ending the program where it stands.
#pragma once

#include <signal.h>

#include <atomic>

namespace tolvane::cli {

/// What SIGPIPE (a write to a pipe that no program reads any more) does
/// while an InterruptAsStop lives: end the program, as by default, or stop
/// the command as the other signals do. A command that would leave a
/// temporary file behind if it ended where it stands asks for Stop; the
/// write itself then fails with EPIPE.
enum class OnBrokenPipe { End, Stop };

/// While it lives, SIGINT, SIGTERM and SIGHUP (and SIGPIPE, as pipe says) do
/// not end the program but set Requested() and, when given, stop (a
/// search's StopRequested), so that the command ends by its own paths and
/// every resource, temporary files included, is released. Constructing one
/// clears an earlier request.
class InterruptAsStop {
 public:
  explicit InterruptAsStop(std::atomic<bool>* stop = nullptr,
                           OnBrokenPipe pipe = OnBrokenPipe::End);
  ~InterruptAsStop();
  InterruptAsStop(const InterruptAsStop&) = delete;
  InterruptAsStop& operator=(const InterruptAsStop&) = delete;
  static bool Requested() noexcept;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  /// How many of kSignals are handled: SIGPIPE, the last, only on request.
  std::size_t handled_;
  struct sigaction saved_[std::size(kSignals)] {};
};

}  // namespace tolvane::cli
