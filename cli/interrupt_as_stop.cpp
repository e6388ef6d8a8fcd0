#include "interrupt_as_stop.h"

#include <csignal>

namespace tolvane::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

}  // namespace

InterruptAsStop::InterruptAsStop() {
  interrupted = 0;
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &saved_[i]);
}

InterruptAsStop::~InterruptAsStop() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
}

bool InterruptAsStop::Requested() noexcept { return interrupted != 0; }

}  // namespace tolvane::cli
