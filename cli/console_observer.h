// The CLI's side of a running search: a progress line on stderr when that
// is a terminal. (Signals reach the search through InterruptAsStop.)
#pragma once

#include <cstdint>

#include "plugin/throttled_observer.h"
#include "progress_line.h"

namespace tolvane::cli {

class ConsoleObserver final : public ThrottledObserver {
 public:
  ConsoleObserver() = default;
  ConsoleObserver(const ConsoleObserver&) = delete;
  ConsoleObserver& operator=(const ConsoleObserver&) = delete;

  /// The last running number of finds the search reported, 0 before any.
  std::uint64_t Finds() const { return count_; }

 private:
  void OnFound(std::uint64_t count) override;
  void OnPump() override;
  void ShowProgress();

  ProgressLine progress_;
  std::uint64_t count_ = 0;
};

}  // namespace tolvane::cli
