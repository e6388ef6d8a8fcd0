/*
 * Draws and erases a status line on stderr with terminal control codes. Whether Due() can ever say
 * yes is settled once, in the constructor, so a Silenced made later does not affect an existing
 * line.
 */
#include "progress_line.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace tolvane::cli {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(100);

std::atomic<bool> silenced{false};

}  // namespace

ProgressLine::Silenced::Silenced() { silenced = true; }

ProgressLine::Silenced::~Silenced() { silenced = false; }

ProgressLine::ProgressLine() : enabled_(!silenced && ::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
  if (enabled_) std::fputs("\r\033[K", stderr);
}

bool ProgressLine::Due() const {
  return enabled_ && std::chrono::steady_clock::now() - shown_ >= kInterval;
}

void ProgressLine::Show(const char* text) {
  shown_ = std::chrono::steady_clock::now();
  // The escape erases from the end of the text onwards, so a shorter text leaves no tail of a
  // longer one.
  std::fprintf(stderr, "\r%s\033[K", text);
}

}  // namespace tolvane::cli
