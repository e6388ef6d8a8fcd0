// The decoders liblzma gives: xz streams, within kDecoderMemory, whose
// check value (CRC-32, CRC-64 or SHA-256) liblzma checks; .lzma streams and
// the raw LZMA1 data of ZIP entries, which have none, within what their
// dictionary needs.
#include <lzma.h>

#include <functional>
#include <new>

#include "stream_body.h"

namespace tolvane {
namespace {

class LiblzmaDecoder final : public CodedBody {
 public:
  /// Makes stream_ a decoder of the codec, once its memory is granted.
  using Begin = std::function<lzma_ret(lzma_stream& stream)>;

  LiblzmaDecoder(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit,
                 DecoderMemory& memory, std::int64_t needs, const Begin& begin)
      : CodedBody(input, start, limit, memory, needs) {
    if (!Granted()) return;
    const lzma_ret began = begin(stream_);
    if (began == LZMA_MEM_ERROR) throw std::bad_alloc();
    // Settings liblzma does not take: data no decoder here reads.
    refused_ = began != LZMA_OK;
  }
  ~LiblzmaDecoder() override { lzma_end(&stream_); }
  LiblzmaDecoder(const LiblzmaDecoder&) = delete;
  LiblzmaDecoder& operator=(const LiblzmaDecoder&) = delete;

 private:
  Step Decode(const std::uint8_t*& in, std::size_t& available, std::uint8_t*& out,
              std::size_t& room) override {
    if (refused_) return Step::Damaged;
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
  bool refused_ = false;
};

/// LZMA1 coder options of properties; liblzma checks them where they are used.
lzma_options_lzma Lzma1Options(const LzmaProperties& properties) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
  options.lc = properties.byte % 9;
  options.lp = properties.byte / 9 % 5;
  options.pb = properties.byte / 45;
  options.dict_size = properties.dictionary;
  return options;
}

}  // namespace

std::unique_ptr<StreamBody> XzBody(ByteSource& input, std::int64_t start,
                                   std::optional<std::int64_t> limit, DecoderMemory& memory) {
  return std::make_unique<LiblzmaDecoder>(
      input, start, limit, memory, static_cast<std::int64_t>(kDecoderMemory),
      // One stream, not the ones concatenated after it: each is found where
      // it starts.
      [](lzma_stream& stream) { return lzma_stream_decoder(&stream, kDecoderMemory, 0); });
}

std::optional<std::int64_t> LzmaNeeds(const LzmaProperties& properties) {
  if (properties.byte >= 9 * 5 * 5) return std::nullopt;
  lzma_options_lzma options = Lzma1Options(properties);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  const std::uint64_t needs = lzma_raw_decoder_memusage(filters);
  if (needs == UINT64_MAX) return std::nullopt;
  return static_cast<std::int64_t>(needs);
}

std::unique_ptr<StreamBody> LzmaAloneBody(ByteSource& input, std::int64_t start,
                                          std::optional<std::int64_t> limit, DecoderMemory& memory,
                                          const LzmaProperties& properties) {
  return std::make_unique<LiblzmaDecoder>(
      input, start, limit, memory, LzmaNeeds(properties).value_or(0),
      [](lzma_stream& stream) { return lzma_alone_decoder(&stream, kDecoderMemory); });
}

std::unique_ptr<StreamBody> Lzma1Body(ByteSource& input, std::int64_t start,
                                      std::optional<std::int64_t> limit, DecoderMemory& memory,
                                      const LzmaProperties& properties,
                                      std::optional<std::uint64_t> size, bool endMarker) {
  return std::make_unique<LiblzmaDecoder>(
      input, start, limit, memory, LzmaNeeds(properties).value_or(0),
      [properties, size, endMarker](lzma_stream& stream) {
        lzma_options_lzma options = Lzma1Options(properties);
        lzma_set_ext_size(options, size.value_or(UINT64_MAX));
        options.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options},
                                       {LZMA_VLI_UNKNOWN, nullptr}};
        return lzma_raw_decoder(&stream, filters);
      });
}

}  // namespace tolvane
