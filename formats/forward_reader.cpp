/*
 * Serves a walk's small reads from one buffer, going to the source only when the bytes asked for
 * are not all held. start_ and held_ describe the stretch of source in the buffer, and a refill
 * makes it begin at pos.
 */
#include "forward_reader.h"

#include <algorithm>
#include <cstring>

namespace tolvane {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

std::span<const std::uint8_t> ForwardReader::At(std::int64_t pos, std::size_t count) {
  if (pos >= start_ &&
      pos + static_cast<std::int64_t>(count) <= start_ + static_cast<std::int64_t>(held_)) {
    return {buffer_.data() + (pos - start_), count};
  }
  if (buffer_.size() < std::max(count, kChunk)) buffer_.resize(std::max(count, kChunk));
  // Bytes already held from pos on move to the front and are not read again.
  std::size_t kept = 0;
  // With 65536 bytes held from 0, asking for 16 at 65530 keeps 6 and reads on from 65536.
  if (pos >= start_ && pos < start_ + static_cast<std::int64_t>(held_)) {
    kept = held_ - static_cast<std::size_t>(pos - start_);
    std::memmove(buffer_.data(), buffer_.data() + (pos - start_), kept);
  }
  start_ = pos;
  held_ = kept;
  while (held_ < buffer_.size()) {
    const std::size_t got = source_.ReadAt(start_ + static_cast<std::int64_t>(held_),
                                           buffer_.data() + held_, buffer_.size() - held_);
    // A short read is retried; only 0 bytes ends the filling.
    if (got == 0) break;
    held_ += got;
  }
  return {buffer_.data(), std::min(count, held_)};
}

}  // namespace tolvane
