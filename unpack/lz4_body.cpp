// LZ4 frames, by liblz4's frame decoder, which checks the header's
// checksum and, where the frame has them, each block's checksum, the
// content checksum and the content size.
#define LZ4F_STATIC_LINKING_ONLY  // LZ4F_getErrorCode, which liblz4 exports
#include <lz4frame.h>

#include <algorithm>
#include <array>
#include <new>

#include "stream_body.h"

namespace tolvane {
namespace {

/// What the decoder holds for a frame whose header starts at start: its
/// input and output buffers of one block each, the output's 128 KiB more
/// for linked blocks. The block size is read from the header (byte 5,
/// bits 4-6: 64 KiB to 4 MiB); a header that gives none is refused by the
/// decoder before it allocates, and takes the smallest.
std::int64_t Lz4Needs(ByteSource& input, std::int64_t start) {
  std::array<std::uint8_t, 1> descriptor{};
  input.ReadAt(start + 5, descriptor.data(), descriptor.size());
  const int sizeId = (descriptor[0] >> 4) & 0x07;
  const std::int64_t block = std::int64_t{1} << (8 + 2 * (sizeId < 4 ? 4 : sizeId));
  return 2 * block + (128 << 10) + (16 << 10);
}

class Lz4Decoder final : public CodedBody {
 public:
  Lz4Decoder(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit,
             DecoderMemory& memory)
      : CodedBody(input, start, limit, memory, Lz4Needs(input, start)) {
    if (Granted() && LZ4F_isError(LZ4F_createDecompressionContext(&context_, LZ4F_VERSION))) {
      throw std::bad_alloc();
    }
  }
  ~Lz4Decoder() override { LZ4F_freeDecompressionContext(context_); }
  Lz4Decoder(const Lz4Decoder&) = delete;
  Lz4Decoder& operator=(const Lz4Decoder&) = delete;

 private:
  Step Decode(const std::uint8_t*& in, std::size_t& available, std::uint8_t*& out,
              std::size_t& room) override {
    // liblz4 reports an error without the output it gave in the same call,
    // so a call must never both give output and meet a check: output a
    // call before left in the decoder goes out in a call without input,
    // and the input goes in one part of the frame at a time (the decoder's
    // hint names the next part and, when longer than a block header, the
    // block header after it too, which is left for the next call).
    const std::size_t roomBefore = room;
    std::size_t used = 0;
    const std::size_t flushed = Call(in, used, out, room);
    if (LZ4F_isError(flushed)) return Failed(flushed);
    if (room < roomBefore) return Step::Going;
    used = std::min(available, hint_ > kBlockHeader ? hint_ - kBlockHeader : hint_);
    const std::size_t result = Call(in, used, out, room);
    in += used;
    available -= used;
    if (LZ4F_isError(result)) return Failed(result);
    hint_ = result;
    // 0: the frame is whole (one frame: the next one is found where it starts).
    return result == 0 ? Step::Ended : Step::Going;
  }

  /// One call of the decoder with used bytes of in, which it sets to what
  /// it took; moves out and room on by what it gave.
  std::size_t Call(const std::uint8_t* in, std::size_t& used, std::uint8_t*& out,
                   std::size_t& room) {
    std::size_t given = room;
    const std::size_t result = LZ4F_decompress(context_, out, &given, in, &used, nullptr);
    if (!LZ4F_isError(result)) {
      out += given;
      room -= given;
    }
    return result;
  }

  static Step Failed(std::size_t error) {
    switch (LZ4F_getErrorCode(error)) {
      case LZ4F_ERROR_allocation_failed:
        throw std::bad_alloc();
      case LZ4F_ERROR_contentChecksum_invalid:
      case LZ4F_ERROR_blockChecksum_invalid:
      case LZ4F_ERROR_frameSize_wrong:
        return Step::CheckMismatch;
      default:
        return Step::Damaged;
    }
  }

  static constexpr std::size_t kBlockHeader = 4;
  /// The input the decoder asks for next; first the shortest frame header.
  std::size_t hint_ = LZ4F_HEADER_SIZE_MIN + kBlockHeader;
  LZ4F_dctx* context_ = nullptr;
};

}  // namespace

std::unique_ptr<StreamBody> Lz4Body(ByteSource& input, std::int64_t start,
                                    std::optional<std::int64_t> limit, DecoderMemory& memory) {
  return std::make_unique<Lz4Decoder>(input, start, limit, memory);
}

}  // namespace tolvane
