#include "split_read_window.h"

#include <algorithm>
#include <cstring>

#include "spin_wait.h"

namespace tolvane {
namespace {
enum Phase { kIdle, kAsked, kTaken, kDone, kQuit };
}  // namespace

SplitReadWindow::SplitReadWindow(ByteSource& first, ByteSource& second, std::size_t capacity,
                                 PartScan scan, HelperThreads& threads, HelperThreads::Core core,
                                 HandOverHook hook)
    : first_(first),
      second_(second),
      scan_(std::move(scan)),
      bytes_(kMargin + capacity),
      hook_(std::move(hook)),
      helper_(threads.Run(std::move(core), [this] { Helper(); })) {}

SplitReadWindow::~SplitReadWindow() {
  // A read under way (the caller's scan of its half threw) is taken back or
  // waited for: quit stored over it would be lost when the helper stores
  // done, and the helper would never return.
  int now = kAsked;
  if (!phase_.compare_exchange_strong(now, kIdle, std::memory_order_acquire) && now == kTaken) {
    WaitWhile(phase_, kTaken);
  }
  phase_.store(kQuit, std::memory_order_release);
  phase_.notify_one();
}

void SplitReadWindow::MoveTo(std::int64_t pos) noexcept {
  start_ = pos;
  size_ = 0;
  margin_ = 0;
}

void SplitReadWindow::Helper() {
  for (;;) {
    int now = phase_.load(std::memory_order_acquire);
    while (now != kAsked && now != kQuit) now = WaitWhile(phase_, now);
    if (now == kQuit) return;
    // The caller takes a read back that has waited too long for this thread.
    if (!phase_.compare_exchange_strong(now, kTaken, std::memory_order_acquire)) continue;
    got_ = 0;
    failure_ = nullptr;
    try {
      got_ = ReadSecondHalf();
    } catch (...) {
      failure_ = std::current_exception();
    }
    phase_.store(kDone, std::memory_order_release);
    phase_.notify_one();
    if (hook_) hook_(HandOver::HelperDone);
  }
}

void SplitReadWindow::Ask(std::int64_t pos, std::size_t at, std::size_t count) {
  request_ = {pos, at, count};
  phase_.store(kAsked, std::memory_order_release);
  phase_.notify_one();
}

std::optional<std::size_t> SplitReadWindow::Wait(bool useful) {
  int now = kAsked;
  if (phase_.compare_exchange_strong(now, kIdle, std::memory_order_acquire)) {
    // Not begun: the helper has no core now (the machine is busy), and
    // waiting for it would cost more than the read.
    if (!useful) return std::nullopt;
    try {
      return ReadSecondHalf();
    } catch (...) {
      return std::nullopt;  // read again by the caller, who sees its error
    }
  }
  // The one who waited gets more of the next read: the same bytes do not
  // cost the same to copy and scan on the two cores.
  if (now == kDone) {
    lean_ = std::min(lean_ + 1, kMostLean);
  } else {
    lean_ = std::max(lean_ - 1, -kMostLean);
    if (hook_) hook_(HandOver::CallerWaits);
    WaitWhile(phase_, kTaken);
  }
  phase_.store(kIdle, std::memory_order_relaxed);
  if (failure_) return std::nullopt;
  return got_;
}

std::size_t SplitReadWindow::Read(std::size_t count, std::size_t keep) {
  // The kept bytes go in front of the block; the next read goes at End().
  const std::int64_t pos = End();
  std::memmove(Block() - keep, Bytes() + size_ - keep, keep);
  start_ = pos - static_cast<std::int64_t>(keep);
  size_ = margin_ = keep;
  // Whole pages each, where the kernel copies fastest.
  std::size_t half = count;
  if (count >= kSplitFrom) {
    const auto moved = lean_ * static_cast<std::int64_t>(count / kLeanSteps);
    half = static_cast<std::size_t>(static_cast<std::int64_t>(count / 2) - moved) / kPage * kPage;
  }
  if (half < count) Ask(pos + static_cast<std::int64_t>(half), half, count - half);
  std::size_t got = 0;
  try {
    got = first_.ReadAt(pos, Block(), half);
    size_ += got;
    scan_(0, Bytes(), 0, size_);
  } catch (...) {
    if (half < count) Wait(false);
    size_ = keep;
    throw;
  }
  if (half == count) return got;
  const std::optional<std::size_t> second = Wait(got == half);
  if (got < half) return got;  // the helper's bytes would not follow these
  if (second) {
    size_ += *second;
    return got + *second;
  }
  std::size_t again = 0;
  try {
    again = ReadSecondHalf();
  } catch (...) {
    size_ = keep;
    throw;
  }
  size_ += again;
  return got + again;
}

std::size_t SplitReadWindow::ReadSecondHalf() {
  const std::size_t got = second_.ReadAt(request_.pos, Block() + request_.at, request_.count);
  const std::size_t from = margin_ + request_.at;
  scan_(1, Bytes(), from, from + got);
  return got;
}

std::size_t SplitReadWindow::Peek(std::int64_t, void*, std::size_t) { return 0; }

}  // namespace tolvane
