/*
 * Reads the source's next block on a helper thread while the caller works on the current one.
 * ReadAhead files a request and sets phase_ to kAsked; Reader fills the other window and sets
 * kDone; the next Read takes that block by swapping the two windows. The caller touches the
 * request, the outcome and source_ only while phase_ is not kAsked.
 */
#include "read_ahead_window.h"

#include <algorithm>
#include <cstring>

#include "spin_wait.h"

namespace tolvane {
namespace {
enum Phase { kIdle, kAsked, kDone, kQuit };
}  // namespace

ReadAheadWindow::ReadAheadWindow(ByteSource& source, std::size_t capacity,
                                 HelperThreads& threads, HelperThreads::Core core)
    : source_(source),
      windows_{ByteWindow(capacity), ByteWindow(capacity)},
      reader_(threads.Run(std::move(core), [this] { Reader(); })) {}

ReadAheadWindow::~ReadAheadWindow() {
  // A kQuit stored during a read would be overwritten by the helper's kDone, and Reader would then
  // never return.
  if (pending_) WaitWhile(phase_, kAsked);
  phase_.store(kQuit, std::memory_order_release);
  phase_.notify_one();
}

void ReadAheadWindow::Reader() {
  for (;;) {
    int now = phase_.load(std::memory_order_acquire);
    while (now != kAsked && now != kQuit) now = WaitWhile(phase_, now);
    if (now == kQuit) return;
    const Request request = request_;
    ByteWindow& ahead = Ahead();
    got_ = 0;
    failure_ = nullptr;
    try {
      ahead.MoveTo(request.pos);
      got_ = ahead.Read(source_, request.count, 0);
    } catch (...) {
      failure_ = std::current_exception();
    }
    phase_.store(kDone, std::memory_order_release);
    phase_.notify_one();
  }
}

void ReadAheadWindow::ReadAhead(std::int64_t pos, std::size_t count) {
  request_ = {pos, count};
  pending_ = true;
  phase_.store(kAsked, std::memory_order_release);
  phase_.notify_one();
}

std::optional<std::size_t> ReadAheadWindow::TakeReadAhead(const Request& wanted) {
  if (!pending_) return std::nullopt;
  WaitWhile(phase_, kAsked);
  pending_ = false;
  phase_.store(kIdle, std::memory_order_relaxed);
  // Fewer bytes than the read ahead asked for are the source's end, also
  // when the caller, knowing where that is, asks for fewer itself: read
  // again, a decoded stream would decode again from its start to say so.
  const bool whole = got_ == wanted.count || (got_ < wanted.count && got_ < request_.count);
  // With 1000 bytes asked ahead and 300 got, a Read of 500 takes the 300 as the end; with 700 got
  // it reads anew.
  if (request_.pos != wanted.pos || failure_ || !whole) return std::nullopt;
  return got_;
}

std::size_t ReadAheadWindow::Peek(std::int64_t pos, void* out, std::size_t count) {
  if (count == 0 || !pending_ || pos < End()) return 0;
  WaitWhile(phase_, kAsked);
  const ByteWindow& ahead = Ahead();
  // After a MoveTo elsewhere the block ahead no longer starts at End(), so its bytes are not
  // offered.
  if (failure_ || request_.pos != End() || pos >= ahead.End()) return 0;
  const auto copied = std::min(count, static_cast<std::size_t>(ahead.End() - pos));
  std::memcpy(out, ahead.Bytes() + (pos - ahead.Start()), copied);
  return copied;
}

std::size_t ReadAheadWindow::Read(std::size_t count, std::size_t keep) {
  std::size_t got = 0;
  if (const std::optional<std::size_t> ahead = TakeReadAhead({End(), count})) {
    Ahead().KeepFrom(Current(), keep);
    current_ = 1 - current_;
    got = *ahead;
  } else {
    // TakeReadAhead has left the helper idle, so the caller may use source_ itself.
    got = Current().Read(source_, count, keep);
  }
  // A short read means the source's end, so nothing is asked for beyond it.
  if (got == count && count > 0) ReadAhead(End(), count);
  return got;
}

}  // namespace tolvane
