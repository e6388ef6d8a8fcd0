// libFuzzer target: every format's recognizer, at every position where one
// of its signatures matches, answers within the promises of its extent
// kinds, reads a bounded number of times and never trips the sanitizers,
// whatever the bytes claim.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "catalog/recognizers.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class FuzzBytes final : public tolvane::ByteSource {
 public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    ++reads;
    if (count == 0 || pos < 0 || pos >= Size()) return 0;
    const std::size_t got = std::min(count, size_ - static_cast<std::size_t>(pos));
    std::memcpy(out, data_ + pos, got);
    return got;
  }

  long reads = 0;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

bool Matches(const tolvane::Signature& signature, const std::uint8_t* data, std::size_t size,
             std::size_t at) {
  return at + signature.bytes.size() <= size && signature.Matches(data + at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto recognizers = tolvane::MakeRecognizers(tolvane::FormatSet::All());
  for (const auto& recognizer : recognizers) {
    const auto signatures = recognizer->Signatures();
    for (std::size_t at = 0; at < size; ++at) {
      if (std::none_of(signatures.begin(), signatures.end(),
                       [&](const auto& s) { return Matches(s, data, size, at); })) {
        continue;
      }
      FuzzBytes source(data, size);
      const auto offset = static_cast<std::int64_t>(at);
      const auto extent = recognizer->Recognize(source, offset);
      // A walk moves forward with every read it makes.
      Check(source.reads <= 16 + static_cast<long>(size - at));
      if (!extent) continue;
      const std::int64_t available = source.Size() - offset;
      Check(extent->size > 0);
      switch (extent->end) {
        case tolvane::SoundEnd::Exact:
          Check(extent->size <= available);
          break;
        case tolvane::SoundEnd::ToEnd:
          Check(extent->size == available);
          break;
        case tolvane::SoundEnd::Truncated:
          Check(extent->size >= available);
          break;
      }
    }
  }
  return 0;
}
