/*
 * Forwards the running count to the window and pumps events at intervals of at least
 * kPumpInterval.
 */
#include "search_progress.h"

#include "progress_window.h"

namespace tolvane {

// Starting one interval back lets the first OnPump pump at once.
SearchProgress::SearchProgress(TForm3& window, std::uint64_t& found)
    : window_(window), found_(found), lastPump_(Clock::now() - kPumpInterval) {}

void SearchProgress::OnFound(std::uint64_t count) {
  found_ = count;
  window_.ShowFound(count);
}

void SearchProgress::OnPump() {
  const Clock::time_point now = Clock::now();
  if (now - lastPump_ < kPumpInterval) return;
  lastPump_ = now;
  PumpEvents();
}

}  // namespace tolvane
