// ZIP local file entries: a 30-byte header, the member's name and extra
// field, the data, and (flag bit 3) a data descriptor after the data.
#include <array>
#include <string>

#include "checked_stream.h"
#include "codec_unpackers.h"
#include "parsed_stream.h"
#include "scan/byte_order.h"

namespace tolvane {
namespace {

constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kDescriptor = 0x0008;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kBzip2 = 12;
constexpr std::uint16_t kZstd = 93;
constexpr std::uint16_t kXz = 95;

using BodyMaker = std::unique_ptr<StreamBody> (*)(ByteSource&, std::int64_t,
                                                  std::optional<std::int64_t>);

/// The decoder of a compressing method, or null for one no decoder here reads.
BodyMaker CompressedBody(std::uint16_t method) {
  switch (method) {
    case kDeflated:
      return &InflateBody;
    case kBzip2:
      return &Bzip2Body;
    case kZstd:
      return &ZstdBody;
    case kXz:
      return &XzBody;
    default:
      return nullptr;
  }
}

/// The methods an archiver writes (APPNOTE 4.4.5); a header naming any
/// other is no ZIP entry.
bool KnownMethod(std::uint16_t method) {
  return method <= 20 || method == 93 || method == 94 || method == 95 || method == 96 ||
         method == 97 || method == 98 || method == 99;
}

/// The data descriptor after a body ending at bodyEnd: its optional
/// signature, then CRC-32, compressed and decoded sizes, 32 bits each.
Trailer DescriptorAt(ByteSource& input, std::int64_t bodyEnd) {
  std::array<std::uint8_t, 16> bytes{};
  const std::size_t got = input.ReadAt(bodyEnd, bytes.data(), bytes.size());
  const std::size_t skip = got >= 4 && Le32(bytes.data()) == 0x08074B50 ? 4 : 0;
  if (got < skip + 12) return {false, 0, std::nullopt, bodyEnd + static_cast<std::int64_t>(got)};
  return {true, Le32(bytes.data() + skip), Le32(bytes.data() + skip + 8),
          bodyEnd + static_cast<std::int64_t>(skip + 12)};
}

class ZipUnpacker final : public Unpacker {
 public:
  std::vector<Signature> Signatures() const override { return {Signature{{'P', 'K', 3, 4}}}; }

  std::unique_ptr<FoundStream> Find(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, 30> header{};
    if (source.ReadAt(offset, header.data(), header.size()) < header.size()) return nullptr;
    const std::uint16_t flags = Le16(&header[6]);
    const std::uint16_t method = Le16(&header[8]);
    const std::uint32_t crc = Le32(&header[14]);
    const std::uint32_t packed = Le32(&header[18]);
    const std::uint32_t size = Le32(&header[22]);
    const std::uint16_t nameLength = Le16(&header[26]);
    const std::uint16_t extraLength = Le16(&header[28]);
    if (!KnownMethod(method) || nameLength == 0) return nullptr;
    std::string name(nameLength, '\0');
    if (source.ReadAt(offset + 30, name.data(), nameLength) < nameLength) return nullptr;
    if (name.find('\0') != std::string::npos) return nullptr;
    const std::int64_t start = offset + 30 + nameLength + extraLength;
    const bool described = (flags & kDescriptor) != 0;
    const auto refused = [&](StreamEnd why) {
      return std::make_unique<ParsedStream>(
          offset, "zip", [](ByteSource&) -> std::unique_ptr<StreamDecoder> { return nullptr; },
          name, why);
    };
    if ((flags & kEncrypted) != 0) return refused(StreamEnd::Encrypted);
    const BodyMaker compressed = CompressedBody(method);
    // A stored entry with a descriptor does not say where its data ends.
    if (compressed == nullptr && (method != kStored || described)) {
      return refused(StreamEnd::Unsupported);
    }
    if (method == kStored && packed != size) return nullptr;
    const TrailerReader trailer =
        described ? TrailerReader(&DescriptorAt)
                  : TrailerReader([crc, size](ByteSource&, std::int64_t bodyEnd) {
                      return Trailer{true, crc, size, bodyEnd};
                    });
    auto stream = std::make_unique<ParsedStream>(
        offset, "zip",
        [=](ByteSource& input) -> std::unique_ptr<StreamDecoder> {
          std::unique_ptr<StreamBody> body;
          if (compressed == nullptr) {
            body = std::make_unique<StoredBody>(input, start, packed);
          } else {
            body =
                compressed(input, start,
                           described ? std::nullopt : std::optional<std::int64_t>(start + packed));
          }
          return std::make_unique<CheckedStream>(input, std::move(body), CheckSum::Crc32, trailer);
        },
        name);
    return IfItDecodes(std::move(stream), source);
  }
};

}  // namespace

std::unique_ptr<Unpacker> MakeZipUnpacker() { return std::make_unique<ZipUnpacker>(); }

}  // namespace tolvane
