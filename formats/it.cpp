// Impulse Tracker modules (.it): a 192-byte header, the orders, then tables
// of 32-bit offsets of the instruments, sample headers and patterns, which
// may lie anywhere after them. The file stores no length of its own: the
// module ends where the last of its blocks does (an instrument, a sample
// header or its data, a pattern, the message, the edit history or the
// MIDI configuration).
#include <algorithm>
#include <array>
#include <limits>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"
#include "forward_reader.h"

namespace tolvane {
namespace {

constexpr std::size_t kHeaderSize = 192;
constexpr std::size_t kTitleSize = 26;  // after "IMPM"
// OpenMPT's limits, which are Impulse Tracker's (99 instruments and
// samples, 200 patterns) and more.
constexpr std::uint16_t kMaxInstruments = 255;
constexpr std::uint16_t kMaxSamples = 4000;
constexpr std::uint16_t kMaxPatterns = 4000;
constexpr std::uint8_t kMaxVolume = 128;  // global and mix volume, separation
constexpr std::uint8_t kMaxChannelVolume = 64;
constexpr std::uint8_t kMaxPan = 64;
constexpr std::uint8_t kSurround = 100;
constexpr std::uint8_t kChannelOff = 0x80;  // added to a channel's pan
// The blocks the offsets point at.
constexpr std::int64_t kInstrumentSize = 554;
constexpr std::size_t kSampleHeaderSize = 80;
constexpr std::size_t kPatternHeaderSize = 8;
// Special: a message; an edit history after the tables (a count and 8
// bytes an entry); a MIDI configuration after that.
constexpr std::uint16_t kMessage = 1;
constexpr std::uint16_t kEditHistory = 2;
constexpr std::uint16_t kMidiConfiguration = 8;
constexpr std::int64_t kMidiConfigurationSize = 4896;
// A sample header's flags.
constexpr std::uint8_t kHasData = 1;
constexpr std::uint8_t k16Bit = 2;
constexpr std::uint8_t kStereo = 4;
constexpr std::uint8_t kCompressed = 8;
// ModPlug's 4-bit ADPCM of an 8-bit sample, in its convert byte: a 16-byte
// table, then two samples a byte.
constexpr std::uint8_t kAdpcm = 0xFF;
// A compressed channel is blocks that each hold up to this many samples,
// each block a 16-bit byte count and that many bytes.
constexpr std::uint32_t k8BitBlock = 0x8000;
constexpr std::uint32_t k16BitBlock = 0x4000;

/// Whether the header at p has counts and volumes in range and 64
/// channels each panned and at a volume Impulse Tracker has.
bool PlausibleHeader(const std::uint8_t* p) {
  if (!HasTag(p, "IMPM") || Le16(p + 34) > kMaxInstruments || Le16(p + 36) > kMaxSamples ||
      Le16(p + 38) > kMaxPatterns || p[48] > kMaxVolume || p[49] > kMaxVolume ||
      p[52] > kMaxVolume) {
    return false;
  }
  for (int channel = 0; channel < 64; ++channel) {
    const std::uint8_t pan = p[64 + channel] & ~kChannelOff;
    if ((pan > kMaxPan && pan != kSurround) || p[128 + channel] > kMaxChannelVolume) return false;
  }
  return true;
}

/// The end of the blocks of a module seen so far, from its start, and
/// whether the source ended before one the module has.
class Blocks {
 public:
  Blocks(ByteSource& source, std::int64_t offset, std::int64_t tablesEnd)
      : source_(source), offset_(offset), end_(tablesEnd), tablesEnd_(tablesEnd) {}

  std::int64_t End() const { return end_; }
  bool Cut() const { return cut_; }
  void Reaches(std::int64_t end) { end_ = std::max(end_, end); }

  /// Whether a block may lie at at: not inside the header or its tables.
  bool Allowed(std::int64_t at) const { return at >= tablesEnd_; }

  /// The first N bytes of the block of size bytes at at into out, counting
  /// the block: false, noted as cut, when the source ends first.
  template <std::size_t N>
  bool Read(std::int64_t at, std::int64_t size, std::array<std::uint8_t, N>& out) {
    Reaches(at + size);
    if (source_.ReadAt(offset_ + at, out.data(), N) == N) return true;
    cut_ = true;
    return false;
  }

  /// Counts the compressed channel of samples at at, in blocks of up to
  /// perBlock samples; returns where it ends, nullopt when its blocks are
  /// more than budget has left.
  std::optional<std::int64_t> CompressedChannel(std::int64_t at, std::uint64_t samples,
                                                std::uint32_t perBlock, std::int64_t& budget) {
    ForwardReader reader(source_);
    for (std::uint64_t left = samples; left > 0; left -= std::min<std::uint64_t>(left, perBlock)) {
      if (--budget < 0) return std::nullopt;
      const auto count = reader.At(offset_ + at, 2);
      if (count.size() < 2) {
        cut_ = true;
        Reaches(at + 2);
        return at + 2;
      }
      at += 2 + std::int64_t{Le16(count.data())};
      Reaches(at);
    }
    return at;
  }

 private:
  ByteSource& source_;
  const std::int64_t offset_;
  std::int64_t end_;
  const std::int64_t tablesEnd_;
  bool cut_ = false;
};

class ItRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::It; }

  std::vector<Signature> Signatures() const override { return {TagSignature("IMPM")}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kHeaderSize> header;
    if (!ReadFully(source, offset, header) || !PlausibleHeader(header.data())) return std::nullopt;
    std::optional<SoundExtent> extent = Walk(source, offset, header);
    if (extent) extent->name = NameField(header.data() + 4, kTitleSize);
    return extent;
  }

  /// The header, as far as bytes reach.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    return bytes.size() < kHeaderSize || PlausibleHeader(bytes.data());
  }

 private:
  // The module of header at offset, walked through its tables to the end
  // of the farthest block they point at.
  static std::optional<SoundExtent> Walk(ByteSource& source, std::int64_t offset,
                                         const std::array<std::uint8_t, kHeaderSize>& header) {
    const std::uint16_t orders = Le16(header.data() + 32);
    const std::uint16_t instruments = Le16(header.data() + 34);
    const std::uint16_t samples = Le16(header.data() + 36);
    const std::uint16_t patterns = Le16(header.data() + 38);
    const std::uint16_t special = Le16(header.data() + 46);
    const std::int64_t offsetsAt = static_cast<std::int64_t>(kHeaderSize) + orders;
    const std::int64_t tablesEnd = offsetsAt + 4 * (std::int64_t{instruments} + samples + patterns);
    Blocks blocks(source, offset, tablesEnd);
    if (const std::uint16_t message = Le16(header.data() + 54);
        (special & kMessage) != 0 && message != 0) {
      blocks.Reaches(std::int64_t{Le32(header.data() + 56)} + message);
    }
    // Each compressed block is at least its 2-byte count: a walk of more
    // blocks than half the source holds is not of a module.
    std::int64_t budget = (source.Size() - offset) / 2 + 1;
    std::int64_t firstBlock = std::numeric_limits<std::int64_t>::max();
    ForwardReader table(source);
    for (std::int64_t i = 0; i < std::int64_t{instruments} + samples + patterns; ++i) {
      const auto entry = table.At(offset + offsetsAt + 4 * i, 4);
      if (entry.size() < 4) {
        return WalkedExtent(std::max(blocks.End(), source.Size() - offset), SoundEnd::Truncated);
      }
      const std::int64_t at = Le32(entry.data());
      if (at == 0) continue;  // an empty pattern, or a slot unused
      firstBlock = std::min(firstBlock, at);
      const bool fits = i < instruments             ? Instrument(blocks, at)
                        : i < instruments + samples ? Sample(blocks, at, budget)
                                                    : Pattern(blocks, at);
      if (!fits) return std::nullopt;
    }
    Extras(source, offset, special, tablesEnd, firstBlock, blocks);
    if (blocks.Cut()) {
      return WalkedExtent(std::max(blocks.End(), source.Size() - offset), SoundEnd::Truncated);
    }
    return ClaimedExtent(source, offset, static_cast<std::uint64_t>(blocks.End()));
  }

  // Each block below: false where the offset or the block's own bytes say
  // it is none of the module's.

  static bool Instrument(Blocks& blocks, std::int64_t at) {
    std::array<std::uint8_t, 4> tag;
    if (!blocks.Allowed(at)) return false;
    return !blocks.Read(at, kInstrumentSize, tag) || HasTag(tag.data(), "IMPI");
  }

  static bool Pattern(Blocks& blocks, std::int64_t at) {
    std::array<std::uint8_t, kPatternHeaderSize> header;
    if (!blocks.Allowed(at)) return false;
    if (blocks.Read(at, kPatternHeaderSize, header)) {
      blocks.Reaches(at + static_cast<std::int64_t>(kPatternHeaderSize) + Le16(header.data()));
    }
    return true;
  }

  // A sample header, and the data it points at.
  static bool Sample(Blocks& blocks, std::int64_t at, std::int64_t& budget) {
    std::array<std::uint8_t, kSampleHeaderSize> header;
    if (!blocks.Allowed(at)) return false;
    if (!blocks.Read(at, kSampleHeaderSize, header)) return true;
    if (!HasTag(header.data(), "IMPS")) return false;
    const std::uint8_t flags = header[18];
    const std::uint64_t length = Le32(header.data() + 48);
    const std::int64_t data = Le32(header.data() + 72);
    if ((flags & kHasData) == 0 || length == 0) return true;
    if (!blocks.Allowed(data)) return false;
    const int channels = (flags & kStereo) != 0 ? 2 : 1;
    const bool wide = (flags & k16Bit) != 0;
    if ((flags & kCompressed) != 0) {
      // The channels one after the other, each in blocks of its own.
      std::optional<std::int64_t> pos = data;
      for (int channel = 0; channel < channels && !blocks.Cut(); ++channel) {
        pos = blocks.CompressedChannel(*pos, length, wide ? k16BitBlock : k8BitBlock, budget);
        if (!pos) return false;
      }
      return true;
    }
    const std::uint64_t bytes =
        header[46] == kAdpcm && !wide
            ? 16 + (length + 1) / 2
            : length * static_cast<std::uint64_t>(channels) * (wide ? 2 : 1);
    blocks.Reaches(data + static_cast<std::int64_t>(bytes));
    return true;
  }

  // The edit history and the MIDI configuration after the tables, where
  // Special says they are. Old versions of some trackers set the history's
  // bit without writing one: a history that would run into the first block
  // is not there.
  static void Extras(ByteSource& source, std::int64_t offset, std::uint16_t special,
                     std::int64_t tablesEnd, std::int64_t firstBlock, Blocks& blocks) {
    std::int64_t end = tablesEnd;
    if ((special & kEditHistory) != 0) {
      std::array<std::uint8_t, 2> count;
      if (ReadFully(source, offset + end, count)) {
        const std::int64_t history = end + 2 + 8 * std::int64_t{Le16(count.data())};
        if (history <= firstBlock) end = history;
      }
    }
    if ((special & kMidiConfiguration) != 0) end += kMidiConfigurationSize;
    blocks.Reaches(end);
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeItRecognizer() { return std::make_unique<ItRecognizer>(); }

}  // namespace tolvane
