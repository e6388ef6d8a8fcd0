// bzip2 streams, by libbz2, which checks each block's CRC and the stream's.
#include <bzlib.h>

#include <algorithm>
#include <new>

#include "stream_body.h"

namespace tolvane {
namespace {

// Feeds libbz2 from CodedBody's buffers: each Decode call lends it the caller's input and room,
// then moves the caller's pointers and counts by what it used. One bz_stream carries the state
// between calls, so a decoder serves a single stream, front to back.
class Bzip2Decoder final : public CodedBody {
 public:
  Bzip2Decoder(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit,
               DecoderMemory& memory)
      : CodedBody(input, start, limit, memory, kNeeds) {
    if (Granted() && BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::bad_alloc();
  }
  // Also runs when no memory was granted: the zeroed stream_ then has no state, and libbz2 frees
  // nothing.
  ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&stream_); }
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

 private:
  Step Decode(const std::uint8_t*& in, std::size_t& available, std::uint8_t*& out,
              std::size_t& room) override {
    stream_.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in));
    // libbz2 counts in 32 bits, where 4 GiB would turn into 0. Of 5 GiB it gets 1 GiB; the rest
    // stays in available.
    stream_.avail_in = static_cast<unsigned>(std::min<std::size_t>(available, 1u << 30));
    stream_.next_out = reinterpret_cast<char*>(out);
    stream_.avail_out = static_cast<unsigned>(std::min<std::size_t>(room, 1u << 30));
    const unsigned inGiven = stream_.avail_in;
    const unsigned roomGiven = stream_.avail_out;
    const int result = BZ2_bzDecompress(&stream_);
    in += inGiven - stream_.avail_in;
    // Settled before result is looked at, so at Step::Ended in stands just past the stream's last
    // byte.
    available -= inGiven - stream_.avail_in;
    out += roomGiven - stream_.avail_out;
    room -= roomGiven - stream_.avail_out;
    if (result == BZ_MEM_ERROR) throw std::bad_alloc();
    if (result == BZ_STREAM_END) return Step::Ended;
    // A failed CRC ends here as Damaged.
    return result == BZ_OK ? Step::Going : Step::Damaged;
  }

  /// Four bytes for each of a 900 kB block's, and the tables.
  static constexpr std::int64_t kNeeds = 4 << 20;
  bz_stream stream_{};
};

}  // namespace

std::unique_ptr<StreamBody> Bzip2Body(ByteSource& input, std::int64_t start,
                                      std::optional<std::int64_t> limit, DecoderMemory& memory) {
  return std::make_unique<Bzip2Decoder>(input, start, limit, memory);
}

}  // namespace tolvane
