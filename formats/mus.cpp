// DMX MUS (.mus), the music of Doom-engine games: a 16-byte little-endian
// header, the instruments the score uses, then the score, whose start and
// length the header gives.
#include <algorithm>
#include <array>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"
#include "wad_directory.h"

namespace tolvane {
namespace {

constexpr std::size_t kHeaderSize = 16;
// Channel 15 is percussion, counted by neither channel count.
constexpr std::uint16_t kChannels = 15;
// The General MIDI programs (0 to 127) and percussion notes 35 to 81
// (135 to 181): a score uses each once at most.
constexpr std::uint16_t kInstruments = 128 + 47;

bool IsInstrument(std::uint16_t number) { return number < 128 || (number >= 135 && number <= 181); }

/// Whether the fields of the header at p fit: a score that starts right
/// after the instruments and holds something, and channels MIDI has.
bool PlausibleHeader(const std::uint8_t* p) {
  const std::uint16_t scoreLength = Le16(p + 4);
  const std::uint16_t scoreStart = Le16(p + 6);
  const std::uint16_t primary = Le16(p + 8);
  const std::uint16_t secondary = Le16(p + 10);
  const std::uint16_t instruments = Le16(p + 12);
  return HasTag(p, "MUS\x1A") && scoreLength != 0 && instruments <= kInstruments &&
         scoreStart == kHeaderSize + 2 * instruments && primary <= kChannels &&
         secondary <= kChannels - primary;
}

class MusRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Mus; }

  /// Its tag, and a WAD's, whose directory names the scores in its lumps.
  std::vector<Signature> Signatures() const override {
    std::vector<Signature> signatures = WadSignatures();
    signatures.push_back(TagSignature("MUS\x1A"));
    return signatures;
  }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    return SoundOrWad(source, offset, &Score,
                      [](ByteSource& bytes, std::int64_t at, std::int64_t) { return Score(bytes, at); });
  }

  /// The header and the instruments, as far as bytes reach.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    if (IsWadTag(bytes.data())) return WadMayStart(bytes);
    if (bytes.size() < kHeaderSize) return true;
    if (!PlausibleHeader(bytes.data())) return false;
    return InstrumentsFit(bytes.first(std::min<std::size_t>(bytes.size(), Le16(bytes.data() + 6))));
  }

 private:
  // The score at offset, wherever it lies.
  static std::optional<SoundExtent> Score(ByteSource& source, std::int64_t offset) {
    std::array<std::uint8_t, kHeaderSize + 2 * kInstruments> head{};
    const std::size_t got = source.ReadAt(offset, head.data(), head.size());
    if (got < kHeaderSize || !PlausibleHeader(head.data())) return std::nullopt;
    const std::size_t scoreStart = Le16(head.data() + 6);
    // Those of the instruments that the source holds.
    if (!InstrumentsFit(std::span(head).first(std::min(got, scoreStart)))) return std::nullopt;
    return ClaimedExtent(source, offset, scoreStart + std::uint64_t{Le16(head.data() + 4)});
  }

  // Whether the instruments that lie in head after the header are all ones
  // MIDI has.
  static bool InstrumentsFit(std::span<const std::uint8_t> head) {
    for (std::size_t at = kHeaderSize; at + 2 <= head.size(); at += 2) {
      if (!IsInstrument(Le16(head.data() + at))) return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeMusRecognizer() { return std::make_unique<MusRecognizer>(); }

}  // namespace tolvane
