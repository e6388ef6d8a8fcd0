/*
 * Serves small reads from a buffered stretch of the file and passes large ones straight through,
 * all bounded by the size measured at the open.
 */
#include "window_reader.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

WindowReader::WindowReader(const std::string& fileName,
                           const std::optional<FileIdentity>& searched) {
  if (searched) {
    file_.OpenUnchanged(fileName, *searched);
  } else {
    file_.OpenExisting(fileName);
  }
  size_ = file_.Size();
}

std::size_t WindowReader::ReadAt(std::int64_t pos, void* out, std::size_t count) {
  if (count == 0 || pos < 0 || pos >= size_) return 0;
  count = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - pos));
  if (count >= kWindow) {
    return file_.ReadSomeAt(out, count, pos);
  }
  // The whole piece must lie inside: with 4096 bytes held from 100, 16 bytes at 4190 would end at
  // 4206, past 4196, so the window is refilled from 4190.
  const bool inWindow =
      pos >= windowStart_ && pos + static_cast<std::int64_t>(count) <=
                                 windowStart_ + static_cast<std::int64_t>(windowLength_);
  if (!inWindow) {
    windowStart_ = pos;
    windowLength_ = 0;  // a failed read leaves no stale window behind
    windowLength_ = file_.ReadSomeAt(
        window_.data(), static_cast<std::size_t>(std::min<std::int64_t>(kWindow, size_ - pos)),
        pos);
  }
  const auto skip = static_cast<std::size_t>(pos - windowStart_);
  // After a refill skip is 0, so a short read shrinks got to what arrived.
  const std::size_t got = std::min(count, windowLength_ - std::min(skip, windowLength_));
  std::memcpy(out, window_.data() + skip, got);
  return got;
}

}  // namespace tolvane
