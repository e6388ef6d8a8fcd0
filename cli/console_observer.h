// The CLI's side of a running search: Ctrl-C (InterruptAsStop) as the stop
// request, and a progress line on stderr when that is a terminal.
#pragma once

#include <chrono>
#include <cstdint>

#include "scan/scan_state.h"
#include "scan/throttled_observer.h"

namespace tolvane::cli {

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
