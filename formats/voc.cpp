// Creative Voice (.voc): a 26-byte header whose version is vouched for by a
// checksum, then typed blocks up to a terminator block.
#include <array>
#include <string>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"

namespace tolvane {
namespace {

constexpr std::string_view kMagic{"Creative Voice File\x1A", 20};
constexpr std::uint16_t kHeaderSize = 0x1A;
constexpr std::uint8_t kTerminator = 0;
constexpr const char* kNoTerminator = "no terminator block: ends at the last whole block";

// Whether a block of this type may have this body size: the fixed-size
// blocks must have theirs, the others room for their fixed fields; types
// past 9 do not exist. Stops a walk that has left the sound for other bytes.
bool PlausibleBlock(std::uint8_t type, std::uint32_t size) {
  switch (type) {
    case 1:  // sound data: rate divisor and codec, then samples
      return size >= 2;
    case 2:  // more samples
    case 5:  // text
      return true;
    case 3:  // silence
      return size == 3;
    case 4:  // marker
    case 6:  // repeat start
      return size == 2;
    case 7:  // repeat end
      return size == 0;
    case 8:  // extended format
      return size == 4;
    case 9:  // sound data with rate, bits, channels and codec
      return size >= 12;
    default:
      return false;
  }
}

class VocRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Voc; }

  std::vector<Signature> Signatures() const override { return {TagSignature("Crea")}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kHeaderSize> header;
    if (!ReadFully(source, offset, header) || !HasTag(header.data(), kMagic) ||
        Le16(header.data() + 20) != kHeaderSize) {
      return std::nullopt;
    }
    const std::uint16_t version = Le16(header.data() + 22);
    if (Le16(header.data() + 24) != static_cast<std::uint16_t>(~version + 0x1234)) {
      return std::nullopt;
    }
    return Walk(source, offset);
  }

 private:
  // Every block moves the walk forward by at least its 4-byte header.
  static std::optional<SoundExtent> Walk(ByteSource& source, std::int64_t offset) {
    std::int64_t pos = kHeaderSize;  // from offset
    for (;;) {
      std::array<std::uint8_t, 4> block{};
      const std::size_t got = source.ReadAt(offset + pos, block.data(), block.size());
      if (got == 0) {
        // A header that the source ends right after lost all its blocks.
        if (pos == kHeaderSize) return WalkedExtent(source.Size() - offset, SoundEnd::Truncated);
        return WalkedExtent(pos, SoundEnd::Exact, kNoTerminator);
      }
      if (block[0] == kTerminator) return WalkedExtent(pos + 1, SoundEnd::Exact);
      if (got < block.size()) return WalkedExtent(source.Size() - offset, SoundEnd::Truncated);
      const auto size =
          static_cast<std::uint32_t>(LoadUnsigned(block.data() + 1, 3, ByteOrder::Little));
      if (!PlausibleBlock(block[0], size)) {
        // A header followed by no block at all holds no sound.
        if (pos == kHeaderSize) return std::nullopt;
        return WalkedExtent(pos, SoundEnd::Exact, kNoTerminator);
      }
      pos += 4 + std::int64_t{size};
      if (!SourceHolds(source, offset, pos)) return WalkedExtent(pos, SoundEnd::Truncated);
    }
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeVocRecognizer() { return std::make_unique<VocRecognizer>(); }

}  // namespace tolvane
