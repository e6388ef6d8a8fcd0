// ProTracker modules (.mod) of 31 samples: a 20-byte title, 31 sample
// headers of 30 bytes, the song's length, the order table and, at 1080, the
// tag that says how many channels its patterns have; then the patterns (64
// rows of 4 bytes a channel) as many as the highest entry of the order
// table names, then each sample's data, big-endian word counts. The tag lies
// 1080 bytes into the module: a find starts that far before its candidate.
// Soundtracker's 15-sample modules carry no tag and are not looked for.
#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"

namespace tolvane {
namespace {

constexpr std::size_t kTitleSize = 20;
constexpr std::size_t kSamples = 31;
constexpr std::size_t kSampleHeader = 30;  // name 22, length, finetune, volume, loop
constexpr std::size_t kSongLength = kTitleSize + kSamples * kSampleHeader;  // 950
constexpr std::size_t kOrders = 128;
constexpr std::size_t kOrderTable = kSongLength + 2;  // after the restart byte
constexpr std::int64_t kTagAt = kOrderTable + kOrders;  // 1080
constexpr std::size_t kHeaderSize = kTagAt + 4;
constexpr std::int64_t kRows = 64;
constexpr std::size_t kCell = 4;  // one channel of one row
constexpr std::uint8_t kMaxVolume = 64;
/// The cells after the tag that the quick look and Recognize() check.
constexpr std::size_t kCheckedCells = 16;

struct Tag {
  std::string_view text;
  int channels;
};

/// The tags of 31-sample modules that trackers wrote, with their channels.
constexpr std::array<Tag, 7> kTags{{{"M.K.", 4},
                                    {"M!K!", 4},
                                    {"FLT4", 4},
                                    {"4CHN", 4},
                                    {"6CHN", 6},
                                    {"8CHN", 8},
                                    {"FLT8", 8}}};

/// The channels of the tag at p; 0 for none.
int ChannelsOf(const std::uint8_t* p) {
  for (const Tag& tag : kTags) {
    if (HasTag(p, tag.text)) return tag.channels;
  }
  return 0;
}

/// Whether the pattern cells in bytes (whole cells, as far as they reach)
/// could be a pattern's: a sample number of 31 at most, so the top three
/// bits of each cell's first byte clear.
bool CellsFit(std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 0; at + kCell <= bytes.size(); at += kCell) {
    if ((bytes[at] & 0xE0) != 0) return false;
  }
  return true;
}

class ModRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Mod; }

  std::vector<Signature> Signatures() const override {
    std::vector<Signature> signatures;
    for (const Tag& tag : kTags) signatures.push_back(TagSignature(tag.text));
    return signatures;
  }

  /// offset is the tag's: the module starts 1080 bytes before it.
  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    if (offset < kTagAt) return std::nullopt;
    const std::int64_t start = offset - kTagAt;
    std::array<std::uint8_t, kHeaderSize + kCheckedCells * kCell> header;
    const std::size_t got = source.ReadAt(start, header.data(), header.size());
    if (got < kHeaderSize) return std::nullopt;
    const int channels = ChannelsOf(header.data() + kTagAt);
    if (channels == 0 || !CellsFit(std::span(header).subspan(kHeaderSize, got - kHeaderSize))) {
      return std::nullopt;
    }
    const std::uint8_t songLength = header[kSongLength];
    if (songLength == 0 || songLength > kOrders) return std::nullopt;
    const std::span<const std::uint8_t> orders = std::span(header).subspan(kOrderTable, kOrders);
    if (std::any_of(orders.begin(), orders.end(), [](std::uint8_t o) { return o >= kOrders; })) {
      return std::nullopt;
    }
    std::int64_t sampleBytes = 0;
    for (std::size_t i = 0; i < kSamples; ++i) {
      const std::uint8_t* sample = header.data() + kTitleSize + i * kSampleHeader;
      const std::uint8_t finetune = sample[24];
      const std::uint8_t volume = sample[25];
      if ((finetune & 0xF0) != 0 || volume > kMaxVolume) return std::nullopt;
      sampleBytes += 2 * std::int64_t{Be16(sample + 22)};
    }
    // Samples vouch for a module: a table of zeros before a tag is none.
    if (sampleBytes == 0) return std::nullopt;
    // ProTracker saves every pattern the whole order table names.
    const std::int64_t patterns = *std::max_element(orders.begin(), orders.end()) + 1;
    const std::int64_t size =
        static_cast<std::int64_t>(kHeaderSize) + patterns * kRows * channels * kCell + sampleBytes;
    std::optional<SoundExtent> extent = ClaimedExtent(source, start, static_cast<std::uint64_t>(size));
    if (!extent) return std::nullopt;
    extent->lead = kTagAt;
    extent->name = NameField(header.data(), kTitleSize);
    return extent;
  }

  /// The tag and the first pattern's first cells, as far as bytes reach.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    if (ChannelsOf(bytes.data()) == 0) return false;
    return CellsFit(bytes.subspan(4, std::min(bytes.size() - 4, kCheckedCells * kCell)));
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeModRecognizer() { return std::make_unique<ModRecognizer>(); }

}  // namespace tolvane
