// What the recognizers of a walk read: the walk's window where it holds
// the bytes, else a reader of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/byte_source.h"
#include "decoded_source.h"
#include "walk_window.h"

namespace tolvane {

/// The search's window where it holds the bytes (a candidate's header
/// nearly always), else a read-ahead of its own, so that a walk through a
/// sound costs one read per block, not per frame. For the walk's thread
/// alone, or one that reads while the walk waits for it.
class WindowSource final : public ByteSource {
 public:
  /// origin and window outlive it.
  WindowSource(const ByteOrigin& origin, WalkWindow& window) : origin_(origin), window_(window) {}

  /// A stream's is known once it is decoded to its end: SizeUpTo() is
  /// what asks no more than needed.
  std::int64_t Size() const override { return origin_.Size(); }

  std::int64_t SizeUpTo(std::int64_t limit) const override {
    // Every byte the window has seen is there.
    return limit <= window_.End() ? limit : origin_.SizeUpTo(limit);
  }

  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override;

 private:
  /// Reads what the window does not hold through a reader of its own: a
  /// decoded stream's moves only forward cheaply, and the walk's goes on
  /// from where it is.
  std::size_t ReadBeyond(std::int64_t pos, std::uint8_t* out, std::size_t count);

  static constexpr std::size_t kAhead = 64 * 1024;

  const ByteOrigin& origin_;
  WalkWindow& window_;
  std::unique_ptr<ByteSource> reader_;
  std::unique_ptr<std::uint8_t[]> ahead_ = std::make_unique_for_overwrite<std::uint8_t[]>(kAhead);
  std::int64_t aheadStart_ = 0;
  std::size_t aheadLength_ = 0;
};

}  // namespace tolvane
