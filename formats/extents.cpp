#include "extents.h"

#include <limits>
#include <utility>

namespace tolvane {

std::optional<SoundExtent> ClaimedExtent(const ByteSource& source, std::int64_t offset,
                                         std::uint64_t size, std::string codec) {
  const auto room = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - offset);
  if (size == 0 || size > room) return std::nullopt;
  SoundExtent extent;
  extent.size = static_cast<std::int64_t>(size);
  extent.end = extent.size > source.Size() - offset ? SoundEnd::Truncated : SoundEnd::Exact;
  extent.codec = std::move(codec);
  return extent;
}

SoundExtent WalkedExtent(std::int64_t size, SoundEnd end, std::string note) {
  SoundExtent extent;
  extent.size = size;
  extent.end = end;
  if (!note.empty()) extent.notes.push_back(std::move(note));
  return extent;
}

}  // namespace tolvane
