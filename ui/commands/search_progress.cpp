/*
 * Passes a search's reports to its window and limits how often events are processed; both kinds of
 * pump share one time stamp, so they throttle each other.
 */
#include "search_progress.h"

#include "ui/windows/progress_window.h"

namespace tolvane {
namespace {

/// The clock in force (SearchProgress::ScopedClock).
SearchProgress::Clock::time_point (*clockNow)() = &SearchProgress::Clock::now;

}  // namespace

SearchProgress::ScopedClock::ScopedClock(Clock::time_point (*now)()) : saved_(clockNow) {
  clockNow = now;
}

SearchProgress::ScopedClock::~ScopedClock() { clockNow = saved_; }

SearchProgress::SearchProgress(TForm3& window, std::uint64_t& found)
    : window_(window), found_(found), lastPump_(clockNow() - kPumpInterval) {}

void SearchProgress::OnFound(std::uint64_t count) {
  found_ = count;
  // No pump here: the new count waits for the next one that is due.
  window_.ShowFound(count);
}

bool SearchProgress::PumpDue() {
  const Clock::time_point now = clockNow();
  if (now - lastPump_ < kPumpInterval) return false;
  // Stamped before the events run, so the time they take counts towards the next interval.
  lastPump_ = now;
  return true;
}

void SearchProgress::OnPump() {
  if (PumpDue()) PumpEvents();
}

void SearchProgress::Progress(std::int64_t done, std::int64_t size, std::uint64_t streams) {
  if (!PumpDue()) return;
  window_.ShowProgress(done, size, streams);
  PumpEvents();
}

}  // namespace tolvane
