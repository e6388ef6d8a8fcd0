// The CLI's side of a running search: Ctrl-C (InterruptAsStop) as the stop
// request, and a progress line on stderr when that is a terminal.
#pragma once

#include <cstdint>

#include "progress_line.h"
#include "scan/scan_state.h"
#include "scan/throttled_observer.h"

namespace tolvane::cli {

class ConsoleObserver final : public ThrottledObserver {
 public:
  explicit ConsoleObserver(ScanState& state);
  ConsoleObserver(const ConsoleObserver&) = delete;
  ConsoleObserver& operator=(const ConsoleObserver&) = delete;

 private:
  void OnFound(std::uint16_t count) override;
  void OnPump() override;
  void ShowProgress();

  ScanState& state_;
  ProgressLine progress_;
  std::uint16_t count_ = 0;
};

}  // namespace tolvane::cli
