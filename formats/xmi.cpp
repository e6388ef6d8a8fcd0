// XMIDI (.xmi), the Miles Sound System's MIDI: a FORM XDIR whose INFO chunk
// counts the sequences, then a CAT XMID of one FORM XMID per sequence; or
// one FORM XMID alone. IFF chunks: big-endian lengths, padded to even.
#include <algorithm>
#include <array>
#include <cstring>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"
#include "iff_form.h"

namespace tolvane {
namespace {

// "FORM", length, "XDIR", "INFO", length and the 16-bit sequence count:
// the directory holds that alone.
constexpr std::size_t kDirectorySize = 22;
constexpr std::uint32_t kDirectoryLength = 4 + 8 + 2;
// "CAT ", length, "XMID" and the first sequence's "FORM".
constexpr std::size_t kCatalogueStart = 16;
// A form type and one chunk header, at least, in every FORM and CAT.
constexpr std::uint32_t kMinLength = 4 + 8;

/// Whether p names a chunk of a FORM XMID: its timbres, its branch points or
/// its events, in that order, the first of them there.
bool IsSequenceChunk(const std::uint8_t* p) {
  return HasTag(p, "TIMB") || HasTag(p, "RBRN") || HasTag(p, "EVNT");
}

class XmiRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Xmi; }

  std::vector<Signature> Signatures() const override { return {TagSignature("FORM")}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kDirectorySize> header{};
    const std::size_t got = source.ReadAt(offset, header.data(), header.size());
    if (got < 16 || !HasTag(header.data(), "FORM")) return std::nullopt;
    const std::uint32_t length = Be32(header.data() + 4);
    if (length < kMinLength) return std::nullopt;
    if (HasTag(header.data() + 8, "XMID")) {
      if (!IsSequenceChunk(header.data() + 12)) return std::nullopt;
      return PaddedExtent(source, offset, length);
    }
    if (!HasTag(header.data() + 8, "XDIR") || got < header.size() ||
        !HasTag(header.data() + 12, "INFO")) {
      return std::nullopt;
    }
    if (length != kDirectoryLength || Be32(header.data() + 16) != 2 ||
        Le16(header.data() + 20) == 0) {
      return std::nullopt;
    }
    return Catalogue(source, offset, kDirectorySize);
  }

  /// The form type, as far as bytes reach: every AIFF's candidate stops here.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    return bytes.size() < 12 || HasTag(bytes.data() + 8, "XMID") ||
           HasTag(bytes.data() + 8, "XDIR");
  }

 private:
  // The directory and the CAT XMID at pos after it, whose end is the find's.
  static std::optional<SoundExtent> Catalogue(ByteSource& source, std::int64_t offset,
                                              std::int64_t pos) {
    std::array<std::uint8_t, kCatalogueStart> cat{};
    const std::size_t got = source.ReadAt(offset + pos, cat.data(), cat.size());
    if (got < 12) {
      // A directory that the source ends right after, or inside the CAT's
      // header, lost its sequences.
      if (std::memcmp(cat.data(), "CAT ", std::min<std::size_t>(got, 4)) != 0) return std::nullopt;
      return WalkedExtent(source.Size() - offset, SoundEnd::Truncated);
    }
    const std::uint32_t length = Be32(cat.data() + 4);
    if (!HasTag(cat.data(), "CAT ") || !HasTag(cat.data() + 8, "XMID") || length < kMinLength ||
        (got == cat.size() && !HasTag(cat.data() + 12, "FORM"))) {
      return std::nullopt;
    }
    auto extent = PaddedExtent(source, offset + pos, length);
    if (extent) extent->size += pos;
    return extent;
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeXmiRecognizer() { return std::make_unique<XmiRecognizer>(); }

}  // namespace tolvane
