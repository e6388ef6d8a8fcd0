// Sony Wave64: RIFF WAVE's layout with GUIDs for tags and 64-bit sizes that
// count their own headers.
#include <algorithm>
#include <array>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"

namespace tolvane {
namespace {

using Guid = std::array<std::uint8_t, 16>;

// As stored: the first three fields little-endian.
constexpr Guid kRiff{'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                     0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr Guid kWave{'w',  'a',  'v',  'e',  0xF3, 0xAC, 0xD3, 0x11,
                     0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// The riff header (GUID and size), the wave GUID and one chunk's GUID and size.
constexpr std::uint64_t kMinSize = 16 + 8 + 16 + 16 + 8;

bool Equal(const std::uint8_t* p, const Guid& guid) {
  return std::equal(guid.begin(), guid.end(), p);
}

class W64Recognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::W64; }

  std::vector<Signature> Signatures() const override { return {TagSignature("riff")}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, 40> header;
    if (!ReadFully(source, offset, header) || !Equal(header.data(), kRiff) ||
        !Equal(header.data() + 24, kWave)) {
      return std::nullopt;
    }
    const std::uint64_t size = Le64(header.data() + 16);
    if (size < kMinSize) return std::nullopt;
    return ClaimedExtent(source, offset, size);
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeW64Recognizer() { return std::make_unique<W64Recognizer>(); }

}  // namespace tolvane
