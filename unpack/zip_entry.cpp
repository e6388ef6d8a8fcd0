// ZIP local file entries: a 30-byte header, the member's name and extra
// field, the data, and (flag bit 3) a data descriptor after the data.
#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "base/byte_order.h"
#include "checked_stream.h"
#include "codec_unpackers.h"
#include "parsed_stream.h"

namespace tolvane {
namespace {

constexpr std::uint16_t kEncrypted = 0x0001;
/// Of an LZMA entry: its data ends with an end marker.
constexpr std::uint16_t kEndMarker = 0x0002;
constexpr std::uint16_t kDescriptor = 0x0008;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kBzip2 = 12;
constexpr std::uint16_t kLzma = 14;
constexpr std::uint16_t kZstd = 93;
constexpr std::uint16_t kXz = 95;

/// The decoder of a compressing method, or null for one no decoder here
/// reads (or reads with settings of its own: LZMA).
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

/// What an LZMA entry's data starts with: the LZMA SDK's version (2
/// bytes), the properties' length (2 bytes, 5), then the properties byte
/// and the dictionary size; raw LZMA1 data follows.
constexpr std::int64_t kLzmaHead = 9;

/// The settings in the head of an LZMA entry's data at start; nullopt when
/// it is not whole or gives other properties.
std::optional<LzmaProperties> LzmaHead(ByteSource& source, std::int64_t start) {
  std::array<std::uint8_t, kLzmaHead> head{};
  if (source.ReadAt(start, head.data(), head.size()) < head.size() || Le16(&head[2]) != 5) {
    return std::nullopt;
  }
  return LzmaProperties{head[4], Le32(&head[5])};
}

/// A 32-bit size field that says its value is in the ZIP64 extra field.
constexpr std::uint32_t kInZip64 = 0xFFFFFFFF;

/// The data descriptor after a body ending at bodyEnd: its optional
/// signature, then CRC-32, compressed and decoded sizes, 32 bits each (64
/// in a ZIP64 entry).
Trailer DescriptorAt(ByteSource& input, std::int64_t bodyEnd, bool zip64) {
  std::array<std::uint8_t, 24> bytes{};
  const std::size_t got = input.ReadAt(bodyEnd, bytes.data(), bytes.size());
  const std::size_t skip = got >= 4 && Le32(bytes.data()) == 0x08074B50 ? 4 : 0;
  const std::size_t sizeBytes = zip64 ? 8 : 4;
  const std::size_t length = skip + 4 + 2 * sizeBytes;
  if (got < length) return {false, 0, std::nullopt, bodyEnd + static_cast<std::int64_t>(got)};
  // The decoded size's low 32 bits, as the trailer compares them.
  return {true, Le32(bytes.data() + skip), Le32(bytes.data() + skip + 4 + sizeBytes),
          bodyEnd + static_cast<std::int64_t>(length)};
}

/// The sizes of an entry whose header fields hold kInZip64: from the ZIP64
/// extra field (id 1), which holds the decoded size, then the compressed
/// one, each only where its header field is kInZip64. nullopt when the
/// extra field lacks them.
std::optional<std::pair<std::uint64_t, std::uint64_t>> Zip64Sizes(const std::string& extra,
                                                                  std::uint64_t packed,
                                                                  std::uint64_t size) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(extra.data());
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint16_t id = Le16(bytes + at);
    const std::size_t length = Le16(bytes + at + 2);
    if (at + 4 + length > extra.size()) break;
    if (id == 1) {
      std::size_t field = at + 4;
      const auto take = [&](std::uint64_t& value) {
        if (value != kInZip64) return true;
        if (field + 8 > at + 4 + length) return false;
        value = static_cast<std::uint64_t>(Le32(bytes + field)) |
                static_cast<std::uint64_t>(Le32(bytes + field + 4)) << 32;
        field += 8;
        return true;
      };
      if (take(size) && take(packed)) return std::pair(packed, size);
      return std::nullopt;
    }
    at += 4 + length;
  }
  return std::nullopt;
}

class ZipUnpacker final : public Unpacker {
 public:
  std::vector<Signature> Signatures() const override { return {Signature{{'P', 'K', 3, 4}}}; }

  std::unique_ptr<FoundStream> Find(ByteSource& source, std::int64_t offset,
                                    DecoderMemory& memory) const override {
    std::array<std::uint8_t, 30> header{};
    if (source.ReadAt(offset, header.data(), header.size()) < header.size()) return nullptr;
    const std::uint16_t flags = Le16(&header[6]);
    const std::uint16_t method = Le16(&header[8]);
    const std::uint32_t crc = Le32(&header[14]);
    std::uint64_t packed = Le32(&header[18]);
    std::uint64_t size = Le32(&header[22]);
    const std::uint16_t nameLength = Le16(&header[26]);
    const std::uint16_t extraLength = Le16(&header[28]);
    if (!KnownMethod(method)) return nullptr;
    // Any name, empty or with NUL or control bytes, is the member's: its
    // address escapes it, and its data is read as any other's.
    std::string name(nameLength, '\0');
    if (source.ReadAt(offset + 30, name.data(), nameLength) < nameLength) return nullptr;
    const auto refused = [&](StreamEnd why) {
      return std::make_unique<ParsedStream>(
          offset, "zip", [](ByteSource&) -> std::unique_ptr<StreamDecoder> { return nullptr; },
          name, why);
    };
    const bool zip64 = packed == kInZip64 || size == kInZip64;
    if (zip64) {
      std::string extra(extraLength, '\0');
      if (source.ReadAt(offset + 30 + nameLength, extra.data(), extraLength) < extraLength) {
        return nullptr;
      }
      const auto sizes = Zip64Sizes(extra, packed, size);
      // Beyond what a file can hold, or not given: where its data ends is
      // unknown.
      if (!sizes || sizes->first > std::uint64_t{1} << 62) return refused(StreamEnd::BadZip64);
      std::tie(packed, size) = *sizes;
    }
    const std::int64_t start = offset + 30 + nameLength + extraLength;
    const bool described = (flags & kDescriptor) != 0;
    if ((flags & kEncrypted) != 0) return refused(StreamEnd::Encrypted);
    const BodyMaker compressed = CompressedBody(method);
    const bool endMarker = (flags & kEndMarker) != 0;
    std::optional<LzmaProperties> lzma;
    if (method == kLzma) {
      lzma = LzmaHead(source, start);
      if (!lzma) return nullptr;
      const std::optional<std::int64_t> needs = LzmaNeeds(*lzma);
      // Where data without an end marker ends, only the header's size says.
      if (!needs || (described && !endMarker)) return refused(StreamEnd::Unsupported);
      if (*needs > static_cast<std::int64_t>(kDecoderMemory)) {
        return refused(StreamEnd::MemoryCapped);
      }
    } else if (compressed == nullptr && (method != kStored || described)) {
      // A stored entry with a descriptor does not say where its data ends.
      return refused(StreamEnd::Unsupported);
    }
    if (method == kStored && packed != size) return nullptr;
    const TrailerReader trailer =
        described ? TrailerReader([zip64](ByteSource& input, std::int64_t bodyEnd) {
          return DescriptorAt(input, bodyEnd, zip64);
        })
                  : TrailerReader([crc, size](ByteSource&, std::int64_t bodyEnd) {
                      return Trailer{true, crc, static_cast<std::uint32_t>(size), bodyEnd};
                    });
    auto stream = std::make_unique<ParsedStream>(
        offset, "zip",
        [=, &memory](ByteSource& input) -> std::unique_ptr<StreamDecoder> {
          const std::optional<std::int64_t> limit =
              described ? std::nullopt
                        : std::optional<std::int64_t>(start + static_cast<std::int64_t>(packed));
          std::unique_ptr<StreamBody> body;
          if (lzma) {
            body =
                Lzma1Body(input, start + kLzmaHead, limit, memory, *lzma,
                          described ? std::nullopt : std::optional<std::uint64_t>(size), endMarker);
          } else if (compressed == nullptr) {
            body = std::make_unique<StoredBody>(input, start, static_cast<std::int64_t>(packed));
          } else {
            body = compressed(input, start, limit, memory);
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
