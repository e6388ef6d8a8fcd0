// zlib streams: a two-byte header (RFC 1950), raw deflate, an Adler-32.
#include <array>

#include "checked_stream.h"
#include "codec_unpackers.h"
#include "deflate_start.h"
#include "parsed_stream.h"

namespace tolvane {
namespace {

class ZlibUnpacker final : public Unpacker {
 public:
  /// CM 8 with the 32 KiB window every common writer uses (0x78), then
  /// each FLG byte without a preset dictionary whose check works out: the
  /// four headers zlib writes. A header of any window, second byte left to
  /// Find(), made one position in 32 of chance bytes a candidate and the
  /// search three times slower; streams with smaller windows are found
  /// where their container says where they are (ZIP, gzip), not alone.
  std::vector<Signature> Signatures() const override {
    std::vector<Signature> headers;
    for (const std::uint8_t flags : {0x01, 0x5E, 0x9C, 0xDA}) {
      headers.push_back(Signature{{0x78, flags, 0, 0}, {0xFF, 0xFF, 0, 0}});
    }
    return headers;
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
