// A window onto a file whose every read is made by two threads at once, each
// reading half of the block and then looking at the half it read: the
// kernel's copy of a cached file's bytes, the search's most costly step, then
// runs on two cores, and each half is scanned where it is still in the
// cache of the core that copied it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "base/byte_source.h"
#include "helper_threads.h"
#include "huge_page_buffer.h"
#include "walk_window.h"

namespace tolvane {

class SplitReadWindow final : public WalkWindow {
 public:
  /// What the thread that read a part of the window does with it: part 0
  /// (the kept bytes and the first half) on the caller's thread, part 1 on
  /// the helper's, at the same time. Its bytes are [from, to) of the window's
  /// bytes; those before from are there too, those from to on may not be.
  using PartScan =
      std::function<void(int part, const std::uint8_t* bytes, std::size_t from, std::size_t to)>;

  /// The two moments where one side of a read waits for the other, as a
  /// test that makes them certain hears of them: the caller found the
  /// helper reading its half, or the helper is done before the caller asks.
  enum class HandOver { CallerWaits, HelperDone };
  using HandOverHook = std::function<void(HandOver)>;

  /// An empty window at position 0 for reads of up to capacity bytes: the
  /// first half of each read is made through first, the second through
  /// second by a helper (a thread of threads, holding core), never both at
  /// once through one; both sources and threads outlive the window. hook,
  /// when given, hears of each hand-over on the thread that meets it.
  SplitReadWindow(ByteSource& first, ByteSource& second, std::size_t capacity, PartScan scan,
                  HelperThreads& threads, HelperThreads::Core core, HandOverHook hook = {});
  /// Waits for the helper's read under way, whatever the caller was doing.
  ~SplitReadWindow() override;
  SplitReadWindow(const SplitReadWindow&) = delete;
  SplitReadWindow& operator=(const SplitReadWindow&) = delete;

  std::int64_t Start() const noexcept override { return start_; }
  std::int64_t End() const noexcept override { return start_ + static_cast<std::int64_t>(size_); }
  const std::uint8_t* Bytes() const noexcept override { return Block() - margin_; }
  std::size_t Size() const noexcept override { return size_; }
  void MoveTo(std::int64_t pos) noexcept override;

  /// Reads the first half of count bytes here and the second on the helper
  /// thread (here too, when the helper has not begun it by the time the
  /// first is done), and calls the scan of each part that was read, before
  /// it returns. The halves are whole pages, and not always equal: the
  /// thread that waited for the other at a read gets a 256th of the read
  /// more at the next, up to three quarters of it. A read of fewer than
  /// kSplitFrom bytes is made here alone, its part 0 scanned. Where the
  /// first half comes short (the file ends, or shrank), the second is not
  /// used, though it may have been scanned (its part then begins past
  /// Size()); where the helper's read failed, it is made again here (and
  /// scanned here), so that an error is raised only by a read of bytes the
  /// caller asks for; the window then holds just the kept bytes.
  std::size_t Read(std::size_t count, std::size_t keep) override;

  /// Nothing is read beyond End().
  std::size_t Peek(std::int64_t pos, void* out, std::size_t count) override;

  /// Reads shorter than this are not split: handing one over costs more
  /// than it saves.
  static constexpr std::size_t kSplitFrom = 64 * 1024;

 private:
  std::uint8_t* Block() const noexcept { return bytes_.Data() + kMargin; }
  /// Has the helper read [pos, pos + count) of the file into Block() + at.
  void Ask(std::int64_t pos, std::size_t at, std::size_t count);
  /// Waits for the helper's read, or takes it back where the helper has not
  /// begun it and makes it here when useful; returns its byte count, nullopt
  /// where it failed or was not made.
  std::optional<std::size_t> Wait(bool useful);
  void Helper();
  /// Reads request_ through second and scans it as part 1, on whichever
  /// thread holds it; returns its byte count.
  std::size_t ReadSecondHalf();

  /// The most bytes kept in front of a read, as ByteWindow's.
  static constexpr std::size_t kMargin = 64;
  static constexpr std::size_t kPage = 4096;
  /// How far the split of a read leans from its middle: lean_ of kLeanSteps
  /// parts of the read move from this thread's half to the helper's (back,
  /// where negative), up to a quarter of the read either way.
  static constexpr std::int64_t kLeanSteps = 256;
  static constexpr std::int64_t kMostLean = kLeanSteps / 4;
  std::int64_t lean_ = 0;

  ByteSource& first_;
  ByteSource& second_;
  const PartScan scan_;
  HugePageBuffer bytes_;
  std::int64_t start_ = 0;
  std::size_t size_ = 0;
  std::size_t margin_ = 0;

  /// Idle, asked (for the helper to read request_), taken (the helper
  /// reads it), done (got_ and failure_ are its outcome) or quit; the phase
  /// orders every access to the fields below and to the second half.
  std::atomic<int> phase_{0};
  struct Request {
    std::int64_t pos = 0;
    std::size_t at = 0;
    std::size_t count = 0;
  } request_;
  std::size_t got_ = 0;
  std::exception_ptr failure_;
  const HandOverHook hook_;
  /// Last: it runs Helper() until the destructor has it quit.
  HelperThreads::Running helper_;
};

}  // namespace tolvane
