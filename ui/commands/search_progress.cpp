#include "search_progress.h"

#include "ui/windows/progress_window.h"

namespace tolvane {

SearchProgress::SearchProgress(TForm3& window, std::uint64_t& found)
    : window_(window), found_(found), lastPump_(Clock::now() - kPumpInterval) {}

void SearchProgress::OnFound(std::uint64_t count) {
  found_ = count;
  window_.ShowFound(count);
}

bool SearchProgress::PumpDue() {
  const Clock::time_point now = Clock::now();
  if (now - lastPump_ < kPumpInterval) return false;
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
