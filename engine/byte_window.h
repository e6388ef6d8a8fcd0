// The one shape in which every search reads a file: a window onto its bytes,
// filled by positioned reads into one reused, aligned buffer. In front of the
// bytes of the last read the window keeps up to kMargin bytes of the read
// before (the margin), so that a pattern across two reads is seen whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/byte_source.h"
#include "io/checked_file.h"

#ifndef TOLVANE_BLOCK_BYTES
#define TOLVANE_BLOCK_BYTES (256 * 1024)
#endif

namespace tolvane {

class ByteWindow {
 public:
  /// The most one read brings: small enough to stay in the processor's cache
  /// between the read and the scan. (The fuzz build makes it small, so that
  /// short inputs cross its edges.)
  static constexpr std::size_t kBlock = TOLVANE_BLOCK_BYTES;
  /// The most bytes a read keeps from the window before it; also the
  /// alignment of each read's destination, where the kernel copies fastest.
  static constexpr std::size_t kMargin = 64;

  /// An empty window at position 0 for reads of up to capacity bytes.
  explicit ByteWindow(std::size_t capacity = kBlock);

  /// The file position of Bytes()[0].
  std::int64_t Start() const noexcept { return start_; }
  /// One past the file position of the last byte.
  std::int64_t End() const noexcept { return start_ + static_cast<std::int64_t>(size_); }
  /// The margin, then the bytes of the last read.
  const std::uint8_t* Bytes() const noexcept { return Block() - margin_; }
  /// How many bytes Bytes() holds; the first of them (up to kMargin) are
  /// those the last read kept from the window before it.
  std::size_t Size() const noexcept { return size_; }

  /// Empties the window and puts it at pos: the next read keeps nothing.
  void MoveTo(std::int64_t pos) noexcept;

  /// Reads up to count (<= the capacity) bytes of file at End(), keeping the last
  /// keep (<= kMargin, <= Size()) bytes of the window in front of them.
  /// Returns how many bytes the read gave, fewer than count only where the
  /// file ends. A failed read raises IoError; the window then holds just
  /// the kept bytes, so that the same read may be tried again.
  std::size_t Read(const CheckedFile& file, std::size_t count, std::size_t keep);
  /// The same from any source of bytes.
  std::size_t Read(ByteSource& source, std::size_t count, std::size_t keep);

  /// Puts the last keep (<= kMargin, <= before.Size()) bytes of before in
  /// front of this window's bytes, as a Read() after before's would have
  /// kept them. This window must hold just the bytes of one read at
  /// before.End(), with no margin.
  void KeepFrom(const ByteWindow& before, std::size_t keep) noexcept;

 private:
  /// Keeps the last keep bytes in front of the block; returns where the
  /// next read goes in the source.
  std::int64_t Keep(std::size_t keep) noexcept;

  std::uint8_t* Block() const noexcept { return bytes_.get() + kMargin; }

  struct Release {
    void operator()(std::uint8_t* bytes) const noexcept;
  };
  std::unique_ptr<std::uint8_t, Release> bytes_;
  std::int64_t start_ = 0;
  std::size_t size_ = 0;
  std::size_t margin_ = 0;
};

}  // namespace tolvane
