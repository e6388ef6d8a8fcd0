/*
 * Builds the extents that recognizers return: ClaimedExtent() tests a size read from a header
 * against the source, while WalkedExtent() takes the size and end its caller found as given.
 */
#include "extents.h"

#include <limits>
#include <utility>

namespace tolvane {

std::optional<SoundExtent> ClaimedExtent(const ByteSource& source, std::int64_t offset,
                                         std::uint64_t size, std::string codec) {
  // Needs an offset that is not negative, or the subtraction overflows. A size within room casts
  // to signed without loss.
  const auto room = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - offset);
  if (size == 0 || size > room) return std::nullopt;
  SoundExtent extent;
  extent.size = static_cast<std::int64_t>(size);
  extent.end = SourceHolds(source, offset, extent.size) ? SoundEnd::Exact : SoundEnd::Truncated;
  extent.codec = std::move(codec);
  return extent;
}

bool SourceHolds(const ByteSource& source, std::int64_t offset, std::int64_t length) {
  // Compared by subtraction, since offset + length could itself overflow.
  if (length > std::numeric_limits<std::int64_t>::max() - offset) return false;
  return source.SizeUpTo(offset + length) == offset + length;
}

SoundExtent WalkedExtent(std::int64_t size, SoundEnd end, std::string note) {
  SoundExtent extent;
  extent.size = size;
  extent.end = end;
  if (!note.empty()) extent.notes.push_back(std::move(note));
  return extent;
}

}  // namespace tolvane
