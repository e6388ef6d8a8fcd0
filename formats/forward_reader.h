// Chunked reading for the recognizers that walk a stream page by page or
// frame by frame: one read fills a few dozen KiB, and the walk takes its
// bytes from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_source.h"

namespace tolvane {

class ForwardReader {
 public:
  explicit ForwardReader(ByteSource& source) : source_(source) {}

  /// The count bytes at pos, fewer only at the end of the source. Valid
  /// until the next call. Cheapest when positions grow, as a walk's do.
  std::span<const std::uint8_t> At(std::int64_t pos, std::size_t count);

  std::int64_t Size() const { return source_.Size(); }
  std::int64_t SizeUpTo(std::int64_t limit) const { return source_.SizeUpTo(limit); }

 private:
  ByteSource& source_;
  std::vector<std::uint8_t> buffer_;
  std::int64_t start_ = 0;  // the source position of buffer_[0]
  std::size_t held_ = 0;    // how many bytes of buffer_ hold the source's
};

}  // namespace tolvane
