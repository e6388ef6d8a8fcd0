// FastTracker 2 Extended Modules (.xm), version 1.04: a header whose size
// says where the patterns start, each pattern's header and packed data,
// then each instrument's header, its sample headers and their samples, in
// that order, little-endian. The module ends after the last instrument's
// samples.
#include <algorithm>
#include <array>
#include <string_view>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"

namespace tolvane {
namespace {

constexpr std::string_view kTag = "Extended Module: ";
// Some writers spell it so.
constexpr std::string_view kLowerTag = "Extended module: ";
// The tag, name, 0x1A, tracker name and version; the header's size and
// fields up to the order table, which the size counts from its own offset.
constexpr std::size_t kHeaderStart = 60;
constexpr std::size_t kTitleSize = 20;  // after the tag
constexpr std::size_t kFields = 20;
constexpr std::uint16_t kVersion = 0x0104;
// FastTracker 2 writes at most 32 channels and 128 instruments; OpenMPT
// goes up to 127 channels and 256 instruments.
constexpr std::uint16_t kMaxChannels = 128;
constexpr std::uint16_t kMaxPatterns = 256;
constexpr std::uint16_t kMaxInstruments = 256;
constexpr std::uint16_t kMaxOrders = 256;
// Header length, packing type, rows and packed size.
constexpr std::size_t kPatternHeader = 9;
// Header size, name, type and sample count; then, with samples, the size
// of a sample header (which FastTracker 2 ignores: each one is 40 bytes).
constexpr std::size_t kInstrumentHeader = 29;
constexpr std::size_t kSampleHeader = 40;
// An 8-bit sample's reserved byte that says ModPlug's 4-bit ADPCM: a 16-byte
// table, then two samples a byte.
constexpr std::uint8_t kAdpcm = 0xAD;
constexpr std::uint8_t k16Bit = 0x10;  // in a sample's type

/// Whether the first 80 bytes at p are a version 1.04 header with fields
/// in range.
bool PlausibleHeader(const std::uint8_t* p) {
  if (!HasTag(p, kTag) && !HasTag(p, kLowerTag)) return false;
  const std::uint32_t headerSize = Le32(p + kHeaderStart);
  const std::uint16_t orders = Le16(p + 64);
  const std::uint16_t channels = Le16(p + 68);
  return Le16(p + 58) == kVersion && headerSize >= kFields && orders >= 1 && orders <= kMaxOrders &&
         channels >= 1 && channels <= kMaxChannels && Le16(p + 70) <= kMaxPatterns &&
         Le16(p + 72) <= kMaxInstruments;
}

/// Where a walk of the module has got to: the end of what it has passed,
/// and whether the source ended before a header it needed.
struct Walk {
  std::int64_t pos;  // from the module's start
  bool cut = false;
};

class XmRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Xm; }

  std::vector<Signature> Signatures() const override { return {TagSignature("Exte")}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kHeaderStart + kFields> header;
    if (!ReadFully(source, offset, header) || !PlausibleHeader(header.data())) return std::nullopt;
    Walk walk{static_cast<std::int64_t>(kHeaderStart) + Le32(header.data() + kHeaderStart)};
    const std::uint16_t patterns = Le16(header.data() + 70);
    const std::uint16_t instruments = Le16(header.data() + 72);
    for (std::uint16_t i = 0; i < patterns && !walk.cut; ++i) {
      if (!Pattern(source, offset, walk)) return std::nullopt;
    }
    for (std::uint16_t i = 0; i < instruments && !walk.cut; ++i) {
      if (!Instrument(source, offset, walk)) return std::nullopt;
    }
    const std::int64_t available = source.Size() - offset;
    std::optional<SoundExtent> extent =
        walk.cut ? WalkedExtent(std::max(walk.pos, available), SoundEnd::Truncated)
                 : ClaimedExtent(source, offset, static_cast<std::uint64_t>(walk.pos));
    if (extent) extent->name = NameField(header.data() + kTag.size(), kTitleSize);
    return extent;
  }

  /// The header, as far as bytes reach.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    if (bytes.size() < kHeaderStart + kFields) {
      const std::size_t tag = std::min(bytes.size(), kTag.size());
      return HasTag(bytes.data(), kTag.substr(0, tag)) ||
             HasTag(bytes.data(), kLowerTag.substr(0, tag));
    }
    return PlausibleHeader(bytes.data());
  }

 private:
  /// Reads count bytes at the walk's position into out; false, with the
  /// walk cut, when the source ends first.
  template <std::size_t N>
  static bool ReadAtWalk(ByteSource& source, std::int64_t offset, Walk& walk,
                         std::array<std::uint8_t, N>& out, std::size_t count = N) {
    if (source.ReadAt(offset + walk.pos, out.data(), count) == count) return true;
    walk.cut = true;
    return false;
  }

  // Moves the walk past a pattern: its header's length, then its packed
  // data. False where the header is no pattern's.
  static bool Pattern(ByteSource& source, std::int64_t offset, Walk& walk) {
    std::array<std::uint8_t, kPatternHeader> header;
    if (!ReadAtWalk(source, offset, walk, header)) return true;
    const std::uint32_t length = Le32(header.data());
    const std::uint16_t rows = Le16(header.data() + 5);
    if (length < kPatternHeader || header[4] != 0 || rows == 0 || rows > 256) return false;
    walk.pos += std::int64_t{length} + Le16(header.data() + 7);
    return true;
  }

  // Moves the walk past an instrument: its header, its sample headers and
  // their data. False where the header cannot be an instrument's.
  static bool Instrument(ByteSource& source, std::int64_t offset, Walk& walk) {
    std::array<std::uint8_t, kInstrumentHeader> header;
    if (!ReadAtWalk(source, offset, walk, header)) return true;
    const std::uint32_t size = Le32(header.data());
    const std::uint16_t samples = Le16(header.data() + 27);
    if (size < kInstrumentHeader || (samples > 0 && size < kInstrumentHeader + 4)) return false;
    walk.pos += size;
    std::int64_t data = 0;
    for (std::uint16_t i = 0; i < samples; ++i) {
      std::array<std::uint8_t, kSampleHeader> sample;
      if (!ReadAtWalk(source, offset, walk, sample)) return true;
      const std::uint32_t length = Le32(sample.data());
      const bool adpcm = sample[17] == kAdpcm && (sample[14] & k16Bit) == 0;
      data += adpcm ? 16 + (std::int64_t{length} + 1) / 2 : std::int64_t{length};
      walk.pos += kSampleHeader;
    }
    walk.pos += data;
    return true;
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeXmRecognizer() { return std::make_unique<XmRecognizer>(); }

}  // namespace tolvane
