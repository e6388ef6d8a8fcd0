/*
 * Recognizes a chunk by its first 16 bytes and takes its end from its stored length. Recognize()
 * checks the fields against the form it was made with, then PaddedExtent() settles the pad byte
 * and leaves the size to ClaimedExtent(). The chunks inside are not walked.
 */
#include "iff_form.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "extents.h"

namespace tolvane {

std::optional<SoundExtent> PaddedExtent(const ByteSource& source, std::int64_t offset,
                                        std::uint64_t length, std::string codec) {
  if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  const std::uint64_t unpadded = 8 + length;
  const bool padded = (length & 1) != 0;
  const auto whole = static_cast<std::int64_t>(unpadded);
  // Length 5 makes 13 bytes, 14 with the pad. A source holding just 13 gives Exact 13 with the
  // note; one holding 12 gives Truncated 14, as the pad is then not what is missing.
  const bool padMissing =
      padded && SourceHolds(source, offset, whole) && !SourceHolds(source, offset, whole + 1);
  auto extent = ClaimedExtent(source, offset, padMissing || !padded ? unpadded : unpadded + 1,
                              std::move(codec));
  if (extent && padMissing) extent->notes.emplace_back("odd length without its pad byte");
  return extent;
}

namespace {

class IffFormRecognizer final : public SoundRecognizer {
 public:
  explicit IffFormRecognizer(IffForm form) : form_(std::move(form)) {}

  SoundFormat Format() const override { return form_.format; }

  std::vector<Signature> Signatures() const override { return {TagSignature(form_.tag)}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    // Tag, length, form type and the first chunk's identifier.
    std::array<std::uint8_t, 16> header;
    if (!ReadFully(source, offset, header) || !HasTag(header.data(), form_.tag)) {
      return std::nullopt;
    }
    const auto length = LoadUnsigned(header.data() + 4, 4, form_.order);
    constexpr std::uint64_t kFormTypeAndChunkHeader = 4 + 8;
    // The length counts from the form type on, so 12 is the least that passes.
    if (length < kFormTypeAndChunkHeader || !IsFourCc(header.data() + 12)) return std::nullopt;
    // The first matching entry wins, and its codec goes into the extent.
    const auto type = std::find_if(form_.types.begin(), form_.types.end(), [&](const FormType& t) {
      return HasTag(header.data() + 8, t.type);
    });
    if (type == form_.types.end()) return std::nullopt;
    return PaddedExtent(source, offset, length, std::string(type->codec));
  }

 private:
  // Holds string views: the text of the tag, types and codecs must outlive the recognizer.
  IffForm form_;
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeIffFormRecognizer(IffForm form) {
  return std::make_unique<IffFormRecognizer>(std::move(form));
}

}  // namespace tolvane
