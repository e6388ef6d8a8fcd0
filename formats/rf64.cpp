// RF64 and its broadcast twin BW64: a RIFF WAVE whose 32-bit length is
// 0xFFFFFFFF and whose real, 64-bit length is in the "ds64" chunk that
// must come first.
#include <array>
#include <string_view>

#include "format_recognizers.h"
#include "iff_form.h"

namespace tolvane {
namespace {

// The RIFF, data and sample-count sizes and the table length that follows.
constexpr std::uint32_t kMinDs64 = 8 + 8 + 8 + 4;

class Rf64Recognizer final : public SoundRecognizer {
 public:
  Rf64Recognizer(SoundFormat format, std::string_view tag) : format_(format), tag_(tag) {}

  SoundFormat Format() const override { return format_; }

  std::vector<Signature> Signatures() const override { return {TagSignature(tag_)}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    // Tag, 0xFFFFFFFF, "WAVE", "ds64", its size and the 64-bit RIFF size.
    std::array<std::uint8_t, 28> header;
    if (!ReadFully(source, offset, header) || !HasTag(header.data(), tag_) ||
        Le32(header.data() + 4) != 0xFFFFFFFF || !HasTag(header.data() + 8, "WAVE") ||
        !HasTag(header.data() + 12, "ds64")) {
      return std::nullopt;
    }
    const std::uint32_t ds64Size = Le32(header.data() + 16);
    const std::uint64_t length = Le64(header.data() + 20);
    // The form type and the ds64 chunk, at least, lie inside.
    if (ds64Size < kMinDs64 || length < 4 + 8 + std::uint64_t{ds64Size}) return std::nullopt;
    return PaddedExtent(source, offset, length);
  }

 private:
  SoundFormat format_;
  std::string_view tag_;
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeRf64Recognizer() {
  return std::make_unique<Rf64Recognizer>(SoundFormat::Rf64, "RF64");
}

std::unique_ptr<SoundRecognizer> MakeBw64Recognizer() {
  return std::make_unique<Rf64Recognizer>(SoundFormat::Bw64, "BW64");
}

}  // namespace tolvane
