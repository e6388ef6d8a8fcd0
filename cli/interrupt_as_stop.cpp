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
  sigaction(SIGINT, &action, &saved_);
}

InterruptAsStop::~InterruptAsStop() { sigaction(SIGINT, &saved_, nullptr); }

bool InterruptAsStop::Requested() noexcept { return interrupted != 0; }

}  // namespace tolvane::cli
