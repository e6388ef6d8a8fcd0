// xz streams, by liblzma, within kDecoderMemory; liblzma checks the
// stream's own check value (CRC-32, CRC-64 or SHA-256).
#include <lzma.h>

#include <new>

#include "stream_body.h"

namespace tolvane {
namespace {

class XzDecoder final : public CodedBody {
 public:
  XzDecoder(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit,
            DecoderMemory& memory)
      : CodedBody(input, start, limit, memory, static_cast<std::int64_t>(kDecoderMemory)) {
    // One stream, not the ones concatenated after it: each is found where
    // it starts.
    if (Granted() && lzma_stream_decoder(&stream_, kDecoderMemory, 0) != LZMA_OK) {
      throw std::bad_alloc();
    }
  }
  ~XzDecoder() override { lzma_end(&stream_); }
  XzDecoder(const XzDecoder&) = delete;
  XzDecoder& operator=(const XzDecoder&) = delete;

 private:
  Step Decode(const std::uint8_t*& in, std::size_t& available, std::uint8_t*& out,
              std::size_t& room) override {
    stream_.next_in = in;
    stream_.avail_in = available;
    stream_.next_out = out;
    stream_.avail_out = room;
    const lzma_ret result = lzma_code(&stream_, available == 0 ? LZMA_FINISH : LZMA_RUN);
    in = stream_.next_in;
    available = stream_.avail_in;
    out = stream_.next_out;
    room = stream_.avail_out;
    switch (result) {
      case LZMA_OK:
        return Step::Going;
      case LZMA_STREAM_END:
        return Step::Ended;
      case LZMA_MEM_ERROR:
        throw std::bad_alloc();
      case LZMA_MEMLIMIT_ERROR:
        return Step::MemoryCapped;
      case LZMA_BUF_ERROR:
        // No progress: at LZMA_FINISH, the input has ended early.
        return Step::Going;
      default:
        return Step::Damaged;
    }
  }

  lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace

std::unique_ptr<StreamBody> XzBody(ByteSource& input, std::int64_t start,
                                   std::optional<std::int64_t> limit, DecoderMemory& memory) {
  return std::make_unique<XzDecoder>(input, start, limit, memory);
}

}  // namespace tolvane
