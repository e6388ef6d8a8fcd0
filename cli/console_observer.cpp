#include "console_observer.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace tolvane::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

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

ConsoleObserver::ConsoleObserver(ScanState& state)
    : state_(state), progress_(::isatty(STDERR_FILENO) == 1) {}

ConsoleObserver::~ConsoleObserver() {
  if (progress_) std::fputs("\r\033[K", stderr);
}

void ConsoleObserver::OnFound(std::uint16_t count) {
  count_ = count;
  ShowProgress();
}

void ConsoleObserver::OnPump() {
  if (InterruptAsStop::Requested()) state_.StopRequested = true;
  ShowProgress();
}

void ConsoleObserver::ShowProgress() {
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - shown_ < kProgressInterval) return;
  shown_ = now;
  std::fprintf(stderr, "\rsearching... found: %u", static_cast<unsigned>(count_));
}

}  // namespace tolvane::cli
