/*
 * Walks a byte vector the slow way and records what each search should report: finds, calls to the
 * observer, and the error that ended it. Both models record a find through Count and apply Cap
 * just on a normal end, so an outcome with an error keeps its uncapped count.
 */
#include "support/reference_model.h"

#include <cstring>
#include <limits>

namespace tolvane::model {
namespace {

/// Counting a find as the table does; false when the count would pass 65535.
bool Count(Outcome& out, std::int32_t offset) {
  // The 65536th find sets overflow and is not recorded, so the count stays at 65535 and the caller
  // returns at once.
  if (out.waveCount == std::numeric_limits<std::uint16_t>::max()) {
    out.overflow = true;
    return false;
  }
  ++out.waveCount;
  out.finds.push_back(offset);
  return true;
}

void Cap(Outcome& out) {
  if (out.waveCount > 1000) out.waveCount = 1000;
}

}  // namespace

Outcome Original(const std::vector<std::uint8_t>& bytes) {
  Outcome out;
  std::uint8_t window[12] = {};
  for (std::size_t k = 1; k <= bytes.size(); ++k) {
    std::memmove(window, window + 1, 11);
    window[11] = bytes[k - 1];
    if (std::memcmp(window, "RIFF", 4) != 0 || std::memcmp(window + 8, "WAVE", 4) != 0) continue;
    // After k bytes the window starts at k - 12, so a header at the very start is found at k = 12
    // with offset 0. Before that the window's first byte is still zero and cannot match.
    if (!Count(out, static_cast<std::int32_t>(k) - 12)) return out;
    out.foundCalls.push_back(out.waveCount);
    ++out.pumps;
  }
  Cap(out);
  return out;
}

Outcome Alternate(const std::vector<std::uint8_t>& bytes, std::uint64_t stopAtPump) {
  Outcome out;
  const auto size = static_cast<std::int64_t>(bytes.size());
  std::int64_t pos = 0;
  std::uint8_t window[4] = {};
  bool stop = false;
  for (;;) {
    if (pos >= size) break;
    if (stop) break;
    std::memmove(window, window + 1, 3);
    window[3] = bytes[static_cast<std::size_t>(pos++)];
    // The stop takes effect at the top of the next pass, so a tag completed by this byte is still
    // counted and its size field still followed.
    if (++out.pumps == stopAtPump) stop = true;
    if (std::memcmp(window, "RIFF", 4) != 0) continue;
    if (!Count(out, static_cast<std::int32_t>(pos - 4))) return out;
    if (pos + 4 > size) {
      out.ioError = 100;
      return out;
    }
    std::uint32_t field = 0;
    // Reads the field as little-endian, from its highest byte down: 10 00 00 00 gives 16.
    for (int i = 3; i >= 0; --i) field = field << 8 | bytes[static_cast<std::size_t>(pos + i)];
    pos += 4;
    // The field counts as signed, so the search can jump backwards. A field of -8 leads back to
    // the tag itself, which is found again until the count overflows or a stop is set. A jump
    // beyond the bytes that still fits 32 bits ends the search normally.
    const std::int64_t resume = pos + static_cast<std::int32_t>(field);
    if (resume > std::numeric_limits<std::int32_t>::max()) {
      out.overflow = true;
      return out;
    }
    if (resume < 0) {
      out.ioError = 131;
      return out;
    }
    pos = resume;
    out.foundCalls.push_back(out.waveCount);
  }
  Cap(out);
  return out;
}

}  // namespace tolvane::model
