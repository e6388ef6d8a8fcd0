#include "window_source.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

std::size_t WindowSource::ReadAt(std::int64_t pos, void* out, std::size_t count) {
  if (count == 0 || pos < 0) return 0;
  auto* const to = static_cast<std::uint8_t*>(out);
  std::size_t got = 0;
  // What the window holds, then what it has read ahead after it, then
  // the rest: a decoded stream has let go of the window's bytes, and
  // would decode them again from its start.
  if (pos >= window_.Start() && pos < window_.End()) {
    got = std::min(count, static_cast<std::size_t>(window_.End() - pos));
    std::memcpy(to, window_.Bytes() + (pos - window_.Start()), got);
  }
  const auto at = [&] { return pos + static_cast<std::int64_t>(got); };
  if (got < count && at() >= window_.End()) got += window_.Peek(at(), to + got, count - got);
  if (got < count) got += ReadBeyond(at(), to + got, count - got);
  return got;
}

std::size_t WindowSource::ReadBeyond(std::int64_t pos, std::uint8_t* out, std::size_t count) {
  if (!reader_) reader_ = origin_.NewReader();
  if (count >= kAhead) return reader_->ReadAt(pos, out, count);
  const std::int64_t end = pos + static_cast<std::int64_t>(count);
  if (pos < aheadStart_ || end > aheadStart_ + static_cast<std::int64_t>(aheadLength_)) {
    aheadStart_ = pos;
    aheadLength_ = 0;  // a failed read leaves no stale bytes behind
    aheadLength_ = reader_->ReadAt(pos, ahead_.get(), kAhead);
  }
  const auto skip = static_cast<std::size_t>(pos - aheadStart_);
  const std::size_t got = std::min(count, aheadLength_ - std::min(skip, aheadLength_));
  std::memcpy(out, ahead_.get() + skip, got);
  return got;
}

}  // namespace tolvane
