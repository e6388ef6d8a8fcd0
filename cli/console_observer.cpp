/*
 * Keeps the latest count of finds and redraws the progress line on each report or pump, when due.
 */
#include "console_observer.h"

#include <string>

namespace tolvane::cli {

void ConsoleObserver::OnFound(std::uint64_t count) {
  count_ = count;
  ShowProgress();
}

void ConsoleObserver::OnPump() { ShowProgress(); }

void ConsoleObserver::ShowProgress() {
  if (!progress_.Due()) return;
  progress_.Show(("searching... found: " + std::to_string(count_)).c_str());
}

}  // namespace tolvane::cli
