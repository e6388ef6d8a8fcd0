#include "console_observer.h"

#include <string>

#include "interrupt_as_stop.h"

namespace tolvane::cli {

ConsoleObserver::ConsoleObserver(ScanState& state) : state_(state) {}

void ConsoleObserver::OnFound(std::uint16_t count) {
  count_ = count;
  ShowProgress();
}

void ConsoleObserver::OnPump() {
  if (InterruptAsStop::Requested()) state_.StopRequested = true;
  ShowProgress();
}

void ConsoleObserver::ShowProgress() {
  if (!progress_.Due()) return;
  progress_.Show(("searching... found: " + std::to_string(count_)).c_str());
}

}  // namespace tolvane::cli
