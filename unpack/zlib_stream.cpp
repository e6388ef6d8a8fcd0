// zlib streams: a two-byte header (RFC 1950), raw deflate, an Adler-32.
#include <array>
#include <span>
#include <vector>

#include "checked_stream.h"
#include "codec_unpackers.h"
#include "deflate_start.h"
#include "parsed_stream.h"

namespace tolvane {
namespace {

/// The four headers zlib writes, each refusing the first deflate bytes
/// that no stream starts with on their own (a reserved block type, too many
/// length codes): a quarter of chance headers, passed over before any call.
std::vector<Signature> Headers() {
  std::vector<Signature> headers;
  for (const std::uint8_t flags : {0x01, 0x5E, 0x9C, 0xDA}) {
    Signature header{{0x78, flags, 0, 0}, {0xFF, 0xFF, 0, 0}};
    for (unsigned value = 0; value < 256; ++value) {
      const auto first = static_cast<std::uint8_t>(value);
      if (!DeflateMayStart(std::span(&first, 1))) {
        header.refusedThird[value / 64] |= std::uint64_t{1} << value % 64;
      }
    }
    headers.push_back(header);
  }
  return headers;
}

class ZlibUnpacker final : public Unpacker {
 public:
  /// CM 8 with the 32 KiB window every common writer uses (0x78), then
  /// each FLG byte without a preset dictionary whose check works out: the
  /// four headers zlib writes. A header of any window, second byte left to
  /// Find(), made one position in 32 of chance bytes a candidate and the
  /// search three times slower; streams with smaller windows are found
  /// where their container says where they are (ZIP, gzip), not alone.
  std::vector<Signature> Signatures() const override {
    static const std::vector<Signature> kHeaders = Headers();
    return kHeaders;
  }

  /// Its header is sure (the signatures), the first deflate block's less.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    return DeflateMayStart(bytes.subspan(2));
  }

  std::unique_ptr<FoundStream> Find(ByteSource& source, std::int64_t offset,
                                    DecoderMemory& memory) const override {
    std::array<std::uint8_t, 2> header{};
    if (source.ReadAt(offset, header.data(), header.size()) < header.size()) return nullptr;
    const unsigned check = header[0] * 256u + header[1];
    // FDICT: the stream needs a dictionary this file does not give.
    if (check % 31 != 0 || (header[1] & 0x20) != 0) return nullptr;
    const std::int64_t start = offset + 2;
    auto stream =
        std::make_unique<ParsedStream>(offset, "zlib", [start, &memory](ByteSource& input) {
          return std::make_unique<CheckedStream>(input,
                                                 InflateBody(input, start, std::nullopt, memory),
                                                 CheckSum::Adler32, FixedTrailer('B', false));
        });
    return IfItDecodes(std::move(stream), source, Header::Weak);
  }
};

}  // namespace

std::unique_ptr<Unpacker> MakeZlibUnpacker() { return std::make_unique<ZlibUnpacker>(); }

}  // namespace tolvane
