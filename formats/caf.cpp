// Apple Core Audio Format: an 8-byte file header, a "desc" chunk first,
// then chunks with 64-bit big-endian sizes and no overall length: the walk
// over them finds the end.
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"

namespace tolvane {
namespace {

constexpr std::int64_t kFileHeader = 8;
constexpr std::int64_t kChunkHeader = 12;
constexpr std::int64_t kDescSize = 32;
// A data chunk of this size runs to the end of the file (one being written).
constexpr std::int64_t kUnknownSize = -1;

// The file header and a "desc" chunk describing some sound: a positive
// finite rate, a printable format identifier and at least one channel.
bool PlausibleStart(const std::array<std::uint8_t, kFileHeader + kChunkHeader + kDescSize>& b) {
  const std::uint8_t* desc = b.data() + kFileHeader + kChunkHeader;
  const double rate = std::bit_cast<double>(Be64(desc));
  return HasTag(b.data(), "caff") && Be16(b.data() + 4) == 1 && Be16(b.data() + 6) == 0 &&
         HasTag(b.data() + 8, "desc") && Be64(b.data() + 12) == kDescSize && std::isfinite(rate) &&
         rate > 0 && IsFourCc(desc + 8) && Be32(desc + 24) > 0;
}

class CafRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Caf; }

  std::vector<Signature> Signatures() const override { return {TagSignature("caff")}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kFileHeader + kChunkHeader + kDescSize> start;
    if (!ReadFully(source, offset, start) || !PlausibleStart(start)) return std::nullopt;
    return Walk(source, offset);
  }

 private:
  // Before the data chunk, bytes that are no chunk mean no sound. After it
  // they are what follows the sound in the source (another file, say): the
  // sound ends at the last whole chunk. Every chunk moves the walk forward
  // by at least its 12-byte header.
  static std::optional<SoundExtent> Walk(ByteSource& source, std::int64_t offset) {
    std::int64_t pos = kFileHeader + kChunkHeader + kDescSize;  // from offset
    bool sawData = false;
    for (;;) {
      std::array<std::uint8_t, kChunkHeader> chunk{};
      const std::size_t got = source.ReadAt(offset + pos, chunk.data(), chunk.size());
      const bool isData = HasTag(chunk.data(), "data");
      const auto size = static_cast<std::int64_t>(Be64(chunk.data() + 4));
      const bool wellFormed = got == chunk.size() && IsFourCc(chunk.data()) &&
                              (size >= 0 || (isData && size == kUnknownSize));
      const bool fits = wellFormed && (size == kUnknownSize ||
                                       SourceHolds(source, offset + pos + kChunkHeader, size));
      if (sawData && !fits) return WalkedExtent(pos, SoundEnd::Exact);
      // The source ends here: its size is known without more decoding.
      if (got < chunk.size()) return WalkedExtent(source.Size() - offset, SoundEnd::Truncated);
      if (!wellFormed) return std::nullopt;
      if (size == kUnknownSize) {
        return WalkedExtent(source.Size() - offset, SoundEnd::ToEnd,
                            "data size unknown: runs to the end of the source");
      }
      if (!fits) return ClaimedExtent(source, offset, std::uint64_t(pos + kChunkHeader) + size);
      sawData = sawData || isData;
      pos += kChunkHeader + size;
    }
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeCafRecognizer() { return std::make_unique<CafRecognizer>(); }

}  // namespace tolvane
