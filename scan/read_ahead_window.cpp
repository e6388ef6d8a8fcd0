/*
 * Reads a file block by block while a second thread fetches the next block into a spare window.
 * Read() takes that block if it is the one wanted, swaps the two windows and asks for the
 * following one.
 */
#include "read_ahead_window.h"

namespace tolvane {

ReadAheadWindow::ReadAheadWindow(const CheckedFile& file)
    : file_(file), reader_([this] { Reader(); }) {}

ReadAheadWindow::~ReadAheadWindow() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void ReadAheadWindow::Reader() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return asked_ || quit_; });
    if (quit_) return;
    // Copied under the lock; while asked_ stays set, the spare window belongs to this thread and
    // is filled unlocked.
    const Request request = request_;
    ByteWindow& ahead = Ahead();
    lock.unlock();
    std::size_t got = 0;
    std::exception_ptr failure;
    try {
      ahead.MoveTo(request.pos);
      got = ahead.Read(file_, request.count, 0);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    got_ = got;
    failure_ = failure;
    asked_ = false;
    changed_.notify_all();
  }
}

void ReadAheadWindow::ReadAhead(std::int64_t pos, std::size_t count) {
  {
    const std::lock_guard lock(mutex_);
    request_ = {pos, count};
    asked_ = pending_ = true;
  }
  changed_.notify_all();
}

bool ReadAheadWindow::TakeReadAhead(const Request& wanted) {
  std::unique_lock lock(mutex_);
  if (!pending_) return false;
  // Waits even for a block that will not fit the request, since the thread may still be writing to
  // the window.
  changed_.wait(lock, [this] { return !asked_; });
  pending_ = false;
  return request_.pos == wanted.pos && request_.count == wanted.count && !failure_ &&
         got_ == wanted.count;
}

std::size_t ReadAheadWindow::Read(std::size_t count, std::size_t keep) {
  std::size_t got = 0;
  if (TakeReadAhead({End(), count})) {
    Ahead().KeepFrom(Current(), keep);
    current_ = 1 - current_;
    got = count;
  } else {
    // Also the way after a failed or short read-ahead: the read is made again here, so its error
    // reaches the caller.
    got = Current().Read(file_, count, keep);
  }
  if (got == count && count > 0) ReadAhead(End(), count);
  return got;
}

}  // namespace tolvane
