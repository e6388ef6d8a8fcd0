// The one way the format recognizers read: positioned reads of a source of
// bytes that need not be a plain file (a decoded stream is one too).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tolvane {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  /// The source's size in bytes, as measured when it was opened.
  virtual std::int64_t Size() const = 0;

  /// min(Size(), limit): whether the source holds the bytes before limit,
  /// which a decoded stream can tell without decoding to its end.
  virtual std::int64_t SizeUpTo(std::int64_t limit) const { return std::min(Size(), limit); }

  /// Up to count bytes at pos into out; fewer only at the end of the source
  /// (0 at or past it, and for a negative pos). A count of 0 reads nothing
  /// and may come with a null out (an empty buffer's data()). Raises IoError
  /// when a read fails, never for where pos lies.
  virtual std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) = 0;
};

}  // namespace tolvane
