// How File > Open follows a running search: the count of finds in the
// Searching window, and the user interface kept alive.
#pragma once

#include <chrono>

#include "plugin/throttled_observer.h"
#include "ui/windows/form3.h"

namespace tolvane {

/// Writes every find's count into the Searching window and lets pending
/// events through at most once per kPumpInterval (measured from the start of
/// the last processing), so that a search pumping after every byte keeps its
/// full speed while the windows repaint and Stop is answered at once.
class SearchProgress final : public ThrottledObserver {
 public:
  static constexpr std::chrono::milliseconds kPumpInterval{15};
  using Clock = std::chrono::steady_clock;

  /// Makes now the clock the pumps are measured by, in place of the steady
  /// clock, for one scope (tests only): a test that moves its clock by hand
  /// decides which pumps let events through, whatever the machine's speed.
  class ScopedClock {
   public:
    explicit ScopedClock(Clock::time_point (*now)());
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

   private:
    Clock::time_point (*saved_)();
  };

  /// The first pump after construction processes events. found follows the
  /// running count of finds, which may pass what the table keeps; it keeps
  /// the last one when the search has ended, however it ended.
  SearchProgress(TForm3& window, std::uint64_t& found);

 private:
  void OnFound(std::uint64_t count) override;
  void OnPump() override;
  /// Shows how far the search is, and lets events through, as OnPump().
  void Progress(std::int64_t done, std::int64_t size, std::uint64_t streams) override;
  /// Whether kPumpInterval has passed since the last pump; if so, it counts
  /// from now.
  bool PumpDue();

  TForm3& window_;
  std::uint64_t& found_;
  Clock::time_point lastPump_;
};

}  // namespace tolvane
