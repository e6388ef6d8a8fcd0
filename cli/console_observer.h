// The CLI's side of a running search: Ctrl-C as the stop request, and a
// progress line on stderr when that is a terminal.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>

#include "scan/scan_state.h"
#include "scan/throttled_observer.h"

namespace tolvane::cli {

/// While it lives, Ctrl-C does not end the program but asks the running
/// search to stop (the alternate method honours it).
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

class ConsoleObserver final : public ThrottledObserver {
 public:
  explicit ConsoleObserver(ScanState& state);
  ~ConsoleObserver() override;
  ConsoleObserver(const ConsoleObserver&) = delete;
  ConsoleObserver& operator=(const ConsoleObserver&) = delete;

 private:
  void OnFound(std::uint16_t count) override;
  void OnPump() override;
  void ShowProgress();

  ScanState& state_;
  const bool progress_;
  std::uint16_t count_ = 0;
  std::chrono::steady_clock::time_point shown_{};
};

}  // namespace tolvane::cli
