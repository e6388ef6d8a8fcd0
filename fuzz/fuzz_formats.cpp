// libFuzzer target: every format's recognizer, asked at every position one
// of its signatures matches, ends within the bytes it was given (unless it
// says a sound claims more), moves on, and never trips the sanitizers,
// whatever the bytes claim.
#include <cstdlib>
#include <vector>

#include "formats/recognizers.h"
#include "support/memory_bytes.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Matches(const std::uint8_t* data, std::size_t size, std::size_t pos,
             const tolvane::Signature& signature) {
  for (std::size_t i = 0; i < signature.bytes.size(); ++i) {
    const std::uint8_t byte = pos + i < size ? data[pos + i] : 0;
    if ((byte & signature.mask[i]) != signature.bytes[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto recognizers = tolvane::MakeRecognizers(tolvane::FormatSet::All());
  tolvane::testing::MemoryBytes source({data, data + size});
  for (const auto& recognizer : recognizers) {
    for (const tolvane::Signature& signature : recognizer->Signatures()) {
      for (std::size_t pos = 0; pos < size; ++pos) {
        if (!Matches(data, size, pos, signature)) continue;
        const auto extent = recognizer->Recognize(source, static_cast<std::int64_t>(pos));
        if (!extent) continue;
        Check(extent->size > 0);
        Check(extent->end == tolvane::SoundEnd::Truncated ||
              static_cast<std::size_t>(extent->size) <= size - pos);
      }
    }
  }
  return 0;
}
