// gzip members (RFC 1952): a header of optional fields, raw deflate, then
// the CRC-32 and the length of the decoded bytes.
#include <array>

#include "base/byte_order.h"
#include "checked_stream.h"
#include "codec_unpackers.h"
#include "parsed_stream.h"

namespace tolvane {
namespace {

enum GzipFlag : std::uint8_t {
  kHeaderCrc = 0x02,
  kExtra = 0x04,
  kName = 0x08,
  kComment = 0x10,
  kReserved = 0xE0
};

/// One past the zero byte that ends the text at pos, looked for in its
/// first 64 KiB; nullopt when there is none.
std::optional<std::int64_t> PastText(ByteSource& source, std::int64_t pos) {
  constexpr std::int64_t kLongest = 64 * 1024;
  std::array<std::uint8_t, 256> part{};
  for (std::int64_t at = pos; at < pos + kLongest;) {
    const std::size_t got = source.ReadAt(at, part.data(), part.size());
    if (got == 0) return std::nullopt;
    for (std::size_t i = 0; i < got; ++i) {
      if (part[i] == 0) return at + static_cast<std::int64_t>(i) + 1;
    }
    at += static_cast<std::int64_t>(got);
  }
  return std::nullopt;
}

/// Where the deflate data of the member whose header starts at offset
/// begins; nullopt for a header that is not whole.
std::optional<std::int64_t> DataStart(ByteSource& source, std::int64_t offset) {
  std::array<std::uint8_t, 10> header{};
  if (source.ReadAt(offset, header.data(), header.size()) < header.size()) return std::nullopt;
  const std::uint8_t flags = header[3];
  if ((flags & kReserved) != 0) return std::nullopt;
  std::int64_t pos = offset + 10;
  if ((flags & kExtra) != 0) {
    std::array<std::uint8_t, 2> length{};
    if (source.ReadAt(pos, length.data(), 2) < 2) return std::nullopt;
    pos += 2 + Le16(length.data());
  }
  for (const GzipFlag text : {kName, kComment}) {
    if ((flags & text) == 0) continue;
    const std::optional<std::int64_t> past = PastText(source, pos);
    if (!past) return std::nullopt;
    pos = *past;
  }
  if ((flags & kHeaderCrc) != 0) pos += 2;
  return pos;
}

class GzipUnpacker final : public Unpacker {
 public:
  std::vector<Signature> Signatures() const override {
    return {Signature{{0x1F, 0x8B, 0x08, 0}, {0xFF, 0xFF, 0xFF, kReserved}}};
  }

  std::unique_ptr<FoundStream> Find(ByteSource& source, std::int64_t offset,
                                    DecoderMemory& memory) const override {
    const std::optional<std::int64_t> start = DataStart(source, offset);
    if (!start) return nullptr;
    auto stream =
        std::make_unique<ParsedStream>(offset, "gzip", [start, &memory](ByteSource& input) {
          return std::make_unique<CheckedStream>(input,
                                                 InflateBody(input, *start, std::nullopt, memory),
                                                 CheckSum::Crc32, FixedTrailer('L', true));
        });
    return IfItDecodes(std::move(stream), source);
  }
};

}  // namespace

std::unique_ptr<Unpacker> MakeGzipUnpacker() { return std::make_unique<GzipUnpacker>(); }

}  // namespace tolvane
