// A byte window whose next block is read by a thread of its own while the
// caller looks at the block it has: the kernel's copy of the file's bytes
// and the caller's scan of them then overlap on two cores, where one after
// the other they cost their sum. The two sides hand a block over by spinning
// briefly before they sleep: waking a sleeping thread costs tens of
// microseconds here, as much as reading the block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>

#include "base/byte_source.h"
#include "byte_window.h"
#include "helper_threads.h"
#include "walk_window.h"

namespace tolvane {

class ReadAheadWindow final : public WalkWindow {
 public:
  /// An empty window at position 0 onto source, for reads of up to capacity
  /// bytes. Only this window's helper (a thread of threads, holding core)
  /// reads source while it lives (a source of one's own: a file's, or a
  /// decoded stream's, which then decodes beside the scan), and source and
  /// threads outlive it.
  ReadAheadWindow(ByteSource& source, std::size_t capacity, HelperThreads& threads,
                  HelperThreads::Core core);
  /// Waits for a read under way.
  ~ReadAheadWindow() override;
  ReadAheadWindow(const ReadAheadWindow&) = delete;
  ReadAheadWindow& operator=(const ReadAheadWindow&) = delete;

  /// As ByteWindow's.
  std::int64_t Start() const noexcept override { return Current().Start(); }
  std::int64_t End() const noexcept override { return Current().End(); }
  const std::uint8_t* Bytes() const noexcept override { return Current().Bytes(); }
  std::size_t Size() const noexcept override { return Current().Size(); }
  void MoveTo(std::int64_t pos) noexcept override { Current().MoveTo(pos); }

  /// As ByteWindow::Read from the source. The bytes come from the read ahead
  /// when it read count bytes at End(), or the source's last ones before
  /// count, else from a read now. A read ahead
  /// that failed is made again here: an error is raised only by the read of
  /// bytes the caller asks for, as a plain read raises it. After a full
  /// block the next count bytes are read ahead.
  std::size_t Read(std::size_t count, std::size_t keep) override;

  /// As WalkWindow's, from the block read ahead after End(), waiting for
  /// that read to end (the next Read() takes the block all the same). What
  /// a recognizer reads just past the window then costs no read of its own:
  /// for a decoded stream, no decoding of it a second time.
  std::size_t Peek(std::int64_t pos, void* out, std::size_t count) override;

 private:
  struct Request {
    std::int64_t pos = 0;
    std::size_t count = 0;
  };

  ByteWindow& Current() noexcept { return windows_[current_]; }
  const ByteWindow& Current() const noexcept { return windows_[current_]; }
  ByteWindow& Ahead() noexcept { return windows_[1 - current_]; }
  /// Has the thread read count bytes at pos into Ahead().
  void ReadAhead(std::int64_t pos, std::size_t count);
  /// Waits for the read ahead under way; returns how many bytes it read
  /// when they are what is asked for.
  std::optional<std::size_t> TakeReadAhead(const Request& wanted);
  void Reader();

  ByteSource& source_;
  ByteWindow windows_[2];  // the caller's and the thread's, by turns
  int current_ = 0;

  /// Where the hand-over stands: idle, asked (the thread reads; request_
  /// is its), done (got_ and failure_ are its outcome; the caller's again),
  /// or quit. The phase orders every access to the fields below.
  std::atomic<int> phase_{0};
  /// A read ahead was asked for and not yet taken (the caller's alone).
  bool pending_ = false;
  Request request_;
  std::size_t got_ = 0;
  std::exception_ptr failure_;
  /// Last: it runs Reader() until the destructor has it quit.
  HelperThreads::Running reader_;
};

}  // namespace tolvane
