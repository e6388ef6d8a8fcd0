// Raw deflate (RFC 1951), by zlib.
#include <zlib.h>

#include <new>

#include "stream_body.h"

namespace tolvane {
namespace {

class Inflate final : public CodedBody {
 public:
  Inflate(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit,
          DecoderMemory& memory)
      : CodedBody(input, start, limit, memory, kNeeds) {
    // The largest window: every stream of a smaller one reads too.
    if (Granted() && inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflate() override { inflateEnd(&stream_); }
  Inflate(const Inflate&) = delete;
  Inflate& operator=(const Inflate&) = delete;

 private:
  Step Decode(const std::uint8_t*& in, std::size_t& available, std::uint8_t*& out,
              std::size_t& room) override {
    stream_.next_in = const_cast<Bytef*>(in);
    stream_.avail_in = static_cast<uInt>(available);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 1u << 30));
    const uInt roomGiven = stream_.avail_out;
    const int result = inflate(&stream_, Z_NO_FLUSH);
    in = stream_.next_in;
    available = stream_.avail_in;
    out = stream_.next_out;
    room -= roomGiven - stream_.avail_out;
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    if (result == Z_STREAM_END) return Step::Ended;
    return result == Z_OK || result == Z_BUF_ERROR ? Step::Going : Step::Damaged;
  }

  /// zlib's state and its 32 KiB window.
  static constexpr std::int64_t kNeeds = 48 * 1024;
  z_stream stream_{};
};

}  // namespace

std::unique_ptr<StreamBody> InflateBody(ByteSource& input, std::int64_t start,
                                        std::optional<std::int64_t> limit, DecoderMemory& memory) {
  return std::make_unique<Inflate>(input, start, limit, memory);
}

}  // namespace tolvane
