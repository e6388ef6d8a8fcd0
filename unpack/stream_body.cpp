#include "stream_body.h"

#include <algorithm>
#include <new>

namespace tolvane {

InflateBody::InflateBody(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit)
    : input_(input), limit_(limit), next_(start) {
  // Raw deflate, the largest window: every stream of a smaller one reads too.
  if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
}

InflateBody::~InflateBody() { inflateEnd(&stream_); }

std::size_t InflateBody::Read(std::uint8_t* out, std::size_t count) {
  const auto asked = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
  stream_.next_out = out;
  stream_.avail_out = asked;
  while (!done_ && stream_.avail_out > 0) {
    if (stream_.avail_in == 0) {
      std::size_t want = kInput;
      if (limit_)
        want = static_cast<std::size_t>(std::clamp<std::int64_t>(*limit_ - next_, 0, kInput));
      const std::size_t got = input_.ReadAt(next_, in_.get(), want);
      if (got == 0) {
        ending_ = StreamEnd::Truncated;
        done_ = true;
        break;
      }
      next_ += static_cast<std::int64_t>(got);
      stream_.next_in = in_.get();
      stream_.avail_in = static_cast<uInt>(got);
    }
    const int result = inflate(&stream_, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      done_ = true;
    } else if (result == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      ending_ = StreamEnd::Damaged;
      done_ = true;
    }
  }
  return asked - stream_.avail_out;
}

std::size_t StoredBody::Read(std::uint8_t* out, std::size_t count) {
  const auto want = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(count), end_ - next_));
  const std::size_t got = input_.ReadAt(next_, out, want);
  next_ += static_cast<std::int64_t>(got);
  if (got < want) ending_ = StreamEnd::Truncated;
  return got;
}

}  // namespace tolvane
