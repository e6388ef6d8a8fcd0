#include "console_observer.h"

#include <unistd.h>

#include <cstdio>

namespace tolvane::cli {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

ConsoleObserver::ConsoleObserver() : progress_(::isatty(STDERR_FILENO) == 1) {}

ConsoleObserver::~ConsoleObserver() {
  if (progress_) std::fputs("\r\033[K", stderr);
}

void ConsoleObserver::OnFound(std::uint64_t count) {
  count_ = count;
  ShowProgress();
}

void ConsoleObserver::OnPump() { ShowProgress(); }

void ConsoleObserver::ShowProgress() {
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - shown_ < kProgressInterval) return;
  shown_ = now;
  std::fprintf(stderr, "\rsearching... found: %llu", static_cast<unsigned long long>(count_));
}

}  // namespace tolvane::cli
