// .lzma streams ("LZMA alone", as xz --format=lzma and the LZMA SDK write
// them): a 13-byte header (the properties byte, the dictionary size, the
// decoded size, all ones when unknown and an end marker then ends the
// data), then LZMA1 data. They have neither magic nor check value: the
// header must be one the tools write, and the data must decode, to its
// size where the header gives one.
#include <array>

#include "base/byte_order.h"
#include "checked_stream.h"
#include "codec_unpackers.h"
#include "parsed_stream.h"

namespace tolvane {
namespace {

/// The dictionary sizes the tools write: 2^n or 2^n + 2^(n-1), from 4 KiB
/// to 1.5 GiB. Of all 2^32 values some fifty pass, which keeps chance
/// bytes from passing for a header.
bool SaneDictionary(std::uint32_t size) {
  const std::uint32_t lowest = size & (~size + 1);
  return size >= (4u << 10) && size <= (3u << 29) && (size == lowest || size == 3 * lowest);
}

constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

/// A known size must be below 256 GiB, as liblzma's own format detection
/// asks; a stream of nothing holds no sound.
bool SaneSize(std::uint64_t size) {
  return size == kUnknownSize || (size > 0 && size < std::uint64_t{1} << 38);
}

constexpr std::size_t kHeader = 13;

/// Whether the kHeader bytes at header give sizes the tools write.
bool SaneHeader(const std::uint8_t* header) {
  return SaneDictionary(Le32(header + 1)) && SaneSize(Le64(header + 5));
}

class LzmaAloneUnpacker final : public Unpacker {
 public:
  /// The properties byte every tool writes by default (lc 3, lp 0, pb 2),
  /// then a dictionary size's low bytes: those of the sane sizes are 0 and
  /// a multiple of 8. Random bytes pass one position in 2^19.
  std::vector<Signature> Signatures() const override {
    return {Signature{{0x5D, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0x07, 0x00}}};
  }

  /// The header's sizes, where the bytes hold it: some 2,000 chance
  /// signatures a GiB, of which this leaves none for a trial decode.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    return bytes.size() < kHeader || SaneHeader(bytes.data());
  }

  std::unique_ptr<FoundStream> Find(ByteSource& source, std::int64_t offset,
                                    DecoderMemory& memory) const override {
    std::array<std::uint8_t, kHeader> header{};
    if (source.ReadAt(offset, header.data(), header.size()) < header.size()) return nullptr;
    if (!SaneHeader(header.data())) return nullptr;
    const LzmaProperties properties{header[0], Le32(&header[1])};
    const std::optional<std::int64_t> needs = LzmaNeeds(properties);
    if (!needs) return nullptr;
    if (*needs > static_cast<std::int64_t>(kDecoderMemory)) {
      return std::make_unique<ParsedStream>(
          offset, "lzma", [](ByteSource&) -> std::unique_ptr<StreamDecoder> { return nullptr; },
          std::nullopt, StreamEnd::MemoryCapped);
    }
    auto stream = std::make_unique<ParsedStream>(
        offset, "lzma", [offset, properties, &memory](ByteSource& input) {
          return std::make_unique<BodyStream>(
              LzmaAloneBody(input, offset, std::nullopt, memory, properties));
        });
    return IfItDecodes(std::move(stream), source);
  }
};

}  // namespace

std::unique_ptr<Unpacker> MakeLzmaAloneUnpacker() { return std::make_unique<LzmaAloneUnpacker>(); }

}  // namespace tolvane
