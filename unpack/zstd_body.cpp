// zstd frames, by libzstd, with a window of at most kDecoderMemory; libzstd
// checks a frame's checksum where the frame has one.
#include <zstd.h>
#include <zstd_errors.h>

#include <bit>
#include <new>

#include "stream_body.h"

namespace tolvane {
namespace {

class ZstdDecoder final : public CodedBody {
 public:
  ZstdDecoder(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit,
              DecoderMemory& memory)
      : CodedBody(input, start, limit, memory, kNeeds),
        stream_(Granted() ? ZSTD_createDStream() : nullptr) {
    if (!Granted()) return;
    if (stream_ == nullptr) throw std::bad_alloc();
    ZSTD_DCtx_setParameter(stream_, ZSTD_d_windowLogMax, std::countr_zero(kDecoderMemory));
  }
  ~ZstdDecoder() override { ZSTD_freeDStream(stream_); }
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;

 private:
  Step Decode(const std::uint8_t*& in, std::size_t& available, std::uint8_t*& out,
              std::size_t& room) override {
    ZSTD_inBuffer from{in, available, 0};
    ZSTD_outBuffer to{out, room, 0};
    const std::size_t result = ZSTD_decompressStream(stream_, &to, &from);
    in += from.pos;
    available -= from.pos;
    out += to.pos;
    room -= to.pos;
    if (ZSTD_isError(result)) {
      switch (ZSTD_getErrorCode(result)) {
        case ZSTD_error_memory_allocation:
          throw std::bad_alloc();
        case ZSTD_error_frameParameter_windowTooLarge:
          return Step::MemoryCapped;
        case ZSTD_error_checksum_wrong:
          return Step::CheckMismatch;
        default:
          return Step::Damaged;
      }
    }
    // 0: the frame is whole (one frame: the next one is found where it starts).
    return result == 0 ? Step::Ended : Step::Going;
  }

  /// The window and a block's buffers.
  static constexpr std::int64_t kNeeds = static_cast<std::int64_t>(kDecoderMemory) + (256 << 10);
  ZSTD_DStream* const stream_;
};

}  // namespace

std::unique_ptr<StreamBody> ZstdBody(ByteSource& input, std::int64_t start,
                                     std::optional<std::int64_t> limit, DecoderMemory& memory) {
  return std::make_unique<ZstdDecoder>(input, start, limit, memory);
}

}  // namespace tolvane
