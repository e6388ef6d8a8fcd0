// Sun/NeXT audio (.au, .snd): a 24-byte big-endian header, optional text up
// to the data offset, then the samples.
#include <array>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"

namespace tolvane {
namespace {

constexpr std::uint32_t kHeaderSize = 24;
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;
// Encodings 1 (mu-law) to 27 (A-law) are defined; 0 and beyond are not.
constexpr std::uint32_t kLastEncoding = 27;
// Beyond any converter's rate, and libsndfile's channel limit.
constexpr std::uint32_t kMaxRate = 1'000'000;
constexpr std::uint32_t kMaxChannels = 1024;

class AuRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Au; }

  std::vector<Signature> Signatures() const override { return {TagSignature(".snd")}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kHeaderSize> header;
    if (!ReadFully(source, offset, header) || !HasTag(header.data(), ".snd")) return std::nullopt;
    const std::uint32_t dataOffset = Be32(header.data() + 4);
    const std::uint32_t dataSize = Be32(header.data() + 8);
    const std::uint32_t encoding = Be32(header.data() + 12);
    const std::uint32_t rate = Be32(header.data() + 16);
    const std::uint32_t channels = Be32(header.data() + 20);
    if (dataOffset < kHeaderSize || encoding == 0 || encoding > kLastEncoding || rate == 0 ||
        rate > kMaxRate || channels == 0 || channels > kMaxChannels) {
      return std::nullopt;
    }
    if (dataSize != kUnknownSize) {
      return ClaimedExtent(source, offset, std::uint64_t{dataOffset} + dataSize);
    }
    const std::int64_t rest = source.Size() - offset;
    if (rest < dataOffset) return ClaimedExtent(source, offset, dataOffset);
    SoundExtent extent = WalkedExtent(
        rest, SoundEnd::ToEnd, "data size unknown: runs to the next find or the end of the source");
    extent.endsAtNextFind = true;
    return extent;
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeAuRecognizer() { return std::make_unique<AuRecognizer>(); }

}  // namespace tolvane
