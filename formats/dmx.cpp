// The digital sounds of Doom-engine games (DMX sound lumps): format 3, the
// sample rate and the sample count in a little-endian 8-byte header, then
// 8-bit unsigned samples, the first and last 16 of which are padding that
// the game's sounds fill with the first and last sample played.
#include <algorithm>
#include <array>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"
#include "forward_reader.h"
#include "wad_directory.h"

namespace tolvane {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::uint32_t kPad = 16;
// The rates a sound card of the time played, and a little more.
constexpr std::uint16_t kMinRate = 4000;
constexpr std::uint16_t kMaxRate = 48000;

/// Whether a lead-in or lead-out of count bytes (its pad and the sample
/// next to it) is one value, not 00 nor FF: padding in programs and disk
/// images is a run of those, and a sound that started or ended at full
/// scale would click.
bool IsLead(std::span<const std::uint8_t> bytes) {
  return bytes.front() != 0x00 && bytes.front() != 0xFF &&
         std::all_of(bytes.begin(), bytes.end(),
                     [&](std::uint8_t b) { return b == bytes.front(); });
}

/// Whether the header at p fits: format 3 (the signature), a rate in range
/// and a count of the pads and at least one sample more.
bool PlausibleHeader(const std::uint8_t* p) {
  const std::uint16_t rate = Le16(p + 2);
  return p[0] == 3 && p[1] == 0 && rate >= kMinRate && rate <= kMaxRate && Le32(p + 4) > 2 * kPad;
}

class DmxRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Dmx; }

  /// 03 00, then the rate's low byte and a high byte that its range has:
  /// the fourth byte, 00 for most numbers 3 in programs, is refused there.
  /// And a WAD's tags, whose directory names the sounds in its lumps.
  std::vector<Signature> Signatures() const override {
    Signature signature{{0x03, 0x00, 0, 0}, {0xFF, 0xFF, 0, 0}};
    for (unsigned value = 0; value < 256; ++value) {
      if (value < kMinRate >> 8 || value > kMaxRate >> 8) {
        signature.refusedFourth[value / 64] |= std::uint64_t{1} << value % 64;
      }
    }
    std::vector<Signature> signatures = WadSignatures();
    signatures.push_back(signature);
    return signatures;
  }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    return SoundOrWad(source, offset, &Sound, &Lump);
  }

  /// The header, the lead-in and, where bytes reach, the lead-out.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    if (IsWadTag(bytes.data())) return WadMayStart(bytes);
    if (bytes.size() < kHeaderSize) {
      return bytes.size() < 4 ||
             (Le16(bytes.data() + 2) >= kMinRate && Le16(bytes.data() + 2) <= kMaxRate);
    }
    if (!PlausibleHeader(bytes.data())) return false;
    if (bytes.size() < kHeaderSize + kPad + 1) return true;
    if (!IsLead(bytes.subspan(kHeaderSize, kPad + 1))) return false;
    const std::uint64_t size = kHeaderSize + std::uint64_t{Le32(bytes.data() + 4)};
    return bytes.size() < size || IsLead(bytes.subspan(size - kPad - 1, kPad + 1));
  }

 private:
  // A sound at offset outside a WAD's directory: only its leads vouch for it.
  static std::optional<SoundExtent> Sound(ByteSource& source, std::int64_t offset) {
    std::array<std::uint8_t, kHeaderSize + kPad + 1> head;
    if (!ReadFully(source, offset, head) || !PlausibleHeader(head.data()) ||
        !IsLead(std::span(head).subspan(kHeaderSize))) {
      return std::nullopt;
    }
    // The lead-out is the other half of the evidence: a sound is found
    // only whole.
    const auto size = static_cast<std::int64_t>(kHeaderSize + Le32(head.data() + 4));
    std::array<std::uint8_t, kPad + 1> tail;
    if (!SourceHolds(source, offset, size) ||
        !ReadFully(source, offset + size - static_cast<std::int64_t>(tail.size()), tail) ||
        !IsLead(tail) || Silent(source, offset, size, head.back(), tail.front())) {
      return std::nullopt;
    }
    return WalkedExtent(size, SoundEnd::Exact);
  }

  // A sound lump of size bytes at offset, which a WAD's directory vouches
  // for: its header fits, and its samples end within the lump (a writer
  // may pad a lump), whatever pads them.
  static std::optional<SoundExtent> Lump(ByteSource& source, std::int64_t offset,
                                         std::int64_t lumpSize) {
    std::array<std::uint8_t, kHeaderSize> head;
    if (!ReadFully(source, offset, head) || !PlausibleHeader(head.data())) return std::nullopt;
    const auto size = static_cast<std::int64_t>(kHeaderSize + Le32(head.data() + 4));
    if (size > lumpSize) return std::nullopt;
    return WalkedExtent(size, SoundEnd::Exact);
  }

  // Whether every sample between the leads is the leads' one value: no
  // sound, as zeroed tables in programs are.
  static bool Silent(ByteSource& source, std::int64_t offset, std::int64_t size, std::uint8_t first,
                     std::uint8_t last) {
    if (first != last) return false;
    ForwardReader reader(source);
    constexpr std::size_t kPiece = 4096;
    const std::int64_t end = offset + size - kPad - 1;
    for (std::int64_t pos = offset + kHeaderSize + kPad + 1; pos < end;) {
      const auto piece =
          reader.At(pos, static_cast<std::size_t>(std::min<std::int64_t>(kPiece, end - pos)));
      if (piece.empty()) return false;
      if (std::any_of(piece.begin(), piece.end(), [&](std::uint8_t b) { return b != first; })) {
        return false;
      }
      pos += static_cast<std::int64_t>(piece.size());
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeDmxRecognizer() { return std::make_unique<DmxRecognizer>(); }

}  // namespace tolvane
