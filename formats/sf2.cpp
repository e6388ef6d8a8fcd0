// SoundFont 2 banks: a RIFF "sfbk" of three lists, "INFO" (its "ifil"
// version first), "sdta" (the samples' 16-bit little-endian points in one
// "smpl" chunk) and "pdta" (presets, instruments and, in "shdr", one 46-byte
// header per sample, closed by a terminal "EOS" record). The bank is a find
// and so is each sample its headers place inside "smpl": the header, not
// the bytes, names it and gives its rate and loop.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"
#include "iff_form.h"

namespace tolvane {
namespace {

constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kListHeader = 12;  // "LIST", its length, its type
constexpr std::size_t kSampleHeader = 46;
constexpr std::size_t kNameSize = 20;
constexpr std::int64_t kMaxBankName = 256;
constexpr std::uint16_t kVersion = 2;  // ifil's major version
/// sfSampleType's bit for samples in a synthesizer's ROM, not in "smpl".
constexpr std::uint16_t kRomSample = 0x8000;

/// The bank's header and the start of its INFO list with ifil's major
/// version: what MayStart and Recognize check before anything else.
constexpr std::size_t kLeadSize = kListHeader + kListHeader + kChunkHeader + 2;

/// The bytes of a chunk after its header, from the bank's start.
struct Chunk {
  std::int64_t at = 0;
  std::int64_t size = 0;
};

/// Whether the first bytes (as far as they reach) may be a bank's: RIFF,
/// sfbk, then LIST INFO whose first chunk is ifil of version 2.
bool LeadFits(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::pair<std::size_t, std::string_view>, 5> kTags{
      {{0, "RIFF"}, {8, "sfbk"}, {12, "LIST"}, {20, "INFO"}, {24, "ifil"}}};
  for (const auto& [at, tag] : kTags) {
    if (bytes.size() < at + 4) return true;
    if (!HasTag(bytes.data() + at, tag)) return false;
  }
  return bytes.size() < kLeadSize || Le16(bytes.data() + 32) == kVersion;
}

/// The chunk tagged tag (for a list, "LIST" of that type, from after its
/// type) among the chunks in [from, to) of the bank at offset; nullopt when
/// the chunks do not lead to it within the source.
std::optional<Chunk> FindChunk(ByteSource& source, std::int64_t offset, std::int64_t from,
                               std::int64_t to, std::string_view tag, bool list) {
  // A chunk's header may end its list: a list's type is read only where
  // the list holds it.
  for (std::int64_t pos = from; pos + static_cast<std::int64_t>(kChunkHeader) <= to;) {
    std::array<std::uint8_t, kListHeader> header{};
    if (source.ReadAt(offset + pos, header.data(), header.size()) < kChunkHeader ||
        !IsFourCc(header.data())) {
      return std::nullopt;
    }
    const std::int64_t size = Le32(header.data() + 4);
    if (size > to - pos - static_cast<std::int64_t>(kChunkHeader)) return std::nullopt;
    if (list ? HasTag(header.data(), "LIST") && size >= 4 && HasTag(header.data() + 8, tag)
             : HasTag(header.data(), tag)) {
      const std::int64_t skipped = list ? kListHeader : kChunkHeader;
      return Chunk{pos + skipped, size + static_cast<std::int64_t>(kChunkHeader) - skipped};
    }
    pos += static_cast<std::int64_t>(kChunkHeader) + size + (size & 1);
  }
  return std::nullopt;
}

/// The sample whose header is at p, placed in smpl (from the bank's
/// start); nullopt for one with no bytes there (a ROM sample, an empty or
/// reversed range, one past smpl's end, a rate of 0).
std::optional<InnerSound> SampleOf(const std::uint8_t* p, const Chunk& smpl) {
  const std::int64_t start = Le32(p + 20);
  const std::int64_t end = Le32(p + 24);
  const std::uint32_t rate = Le32(p + 36);
  if ((Le16(p + 44) & kRomSample) != 0 || end <= start || 2 * end > smpl.size || rate == 0) {
    return std::nullopt;
  }
  InnerSound sample{smpl.at + 2 * start, {}};
  sample.extent.size = 2 * (end - start);
  sample.extent.name = NameField(p, kNameSize);
  sample.extent.codec = "pcm16";
  // The loop as the header gives it, from the sample's first point.
  sample.extent.sample = BankSample{rate, std::int64_t{Le32(p + 28)} - start,
                                    std::int64_t{Le32(p + 32)} - start};
  return sample;
}

class Sf2Recognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Sf2; }

  std::vector<Signature> Signatures() const override { return {TagSignature("RIFF")}; }

  bool MayStart(std::span<const std::uint8_t> bytes) const override { return LeadFits(bytes); }

  /// The bank's size from its RIFF length (Truncated, with what it claims,
  /// when the source ends first), with its samples inside as far as the
  /// source holds its chunks.
  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kLeadSize> lead;
    if (!ReadFully(source, offset, lead) || !LeadFits(lead)) return std::nullopt;
    const std::uint32_t length = Le32(lead.data() + 4);
    std::optional<SoundExtent> bank = PaddedExtent(source, offset, length);
    if (!bank) return std::nullopt;
    const std::int64_t end = kChunkHeader + std::int64_t{length};
    bank->name = BankName(source, offset, end);
    bank->inner = Samples(source, offset, end);
    return bank;
  }

 private:
  // The bank's name in its INFO list's INAM (at most 256 bytes), if any.
  static std::string BankName(ByteSource& source, std::int64_t offset, std::int64_t end) {
    const std::optional<Chunk> info = FindChunk(source, offset, kListHeader, end, "INFO", true);
    if (!info) return {};
    const std::optional<Chunk> inam =
        FindChunk(source, offset, info->at, info->at + info->size, "INAM", false);
    if (!inam) return {};
    std::array<std::uint8_t, kMaxBankName> name{};
    const std::size_t got = source.ReadAt(
        offset + inam->at, name.data(), static_cast<std::size_t>(std::min<std::int64_t>(inam->size, kMaxBankName)));
    return NameField(name.data(), got);
  }

  // The samples of the bank at offset whose RIFF ends at end, in the order
  // of their offsets; none when its lists do not lead to them.
  static std::vector<InnerSound> Samples(ByteSource& source, std::int64_t offset,
                                         std::int64_t end) {
    const std::optional<Chunk> sdta = FindChunk(source, offset, kListHeader, end, "sdta", true);
    const std::optional<Chunk> pdta = FindChunk(source, offset, kListHeader, end, "pdta", true);
    if (!sdta || !pdta) return {};
    const std::optional<Chunk> smpl =
        FindChunk(source, offset, sdta->at, sdta->at + sdta->size, "smpl", false);
    const std::optional<Chunk> shdr =
        FindChunk(source, offset, pdta->at, pdta->at + pdta->size, "shdr", false);
    if (!smpl || !shdr) return {};
    std::vector<InnerSound> samples;
    // The last record is the terminal one.
    const std::int64_t records = shdr->size / static_cast<std::int64_t>(kSampleHeader) - 1;
    for (std::int64_t i = 0; i < records; ++i) {
      std::array<std::uint8_t, kSampleHeader> header;
      if (!ReadFully(source, offset + shdr->at + i * static_cast<std::int64_t>(kSampleHeader),
                     header)) {
        break;
      }
      if (std::optional<InnerSound> sample = SampleOf(header.data(), *smpl)) {
        if (SourceHolds(source, offset + sample->at, sample->extent.size)) {
          samples.push_back(std::move(*sample));
        }
      }
    }
    std::stable_sort(samples.begin(), samples.end(),
                     [](const InnerSound& a, const InnerSound& b) { return a.at < b.at; });
    // Headers that share their first point (stereo halves written twice)
    // are one find: the first.
    samples.erase(std::unique(samples.begin(), samples.end(),
                              [](const InnerSound& a, const InnerSound& b) { return a.at == b.at; }),
                  samples.end());
    return samples;
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeSf2Recognizer() { return std::make_unique<Sf2Recognizer>(); }

}  // namespace tolvane
