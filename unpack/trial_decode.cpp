#include "trial_decode.h"

#include <array>

#include "parsed_stream.h"

namespace tolvane {

bool PassesTrial(const FoundStream& stream, ByteSource& input, Header header) {
  constexpr std::size_t kTrial = 64 * 1024;
  const std::unique_ptr<StreamDecoder> decoder = stream.Open(input);
  // One reused buffer per thread: a trial runs at every candidate.
  thread_local std::array<std::uint8_t, 16 * 1024> block;
  std::size_t decoded = 0;
  while (decoded < kTrial) {
    const std::size_t got = decoder->Read(block.data(), block.size());
    if (got == 0) {
      // Chance bytes end a deflate stream within a few symbols one time in
      // a thousand, their check value then wrong: a short stream whose
      // check fails is taken for such, a longer one for a damaged stream.
      constexpr std::size_t kSureOutput = 256;
      const StreamEnd end = decoder->Ending();
      if (header == Header::Weak) return end == StreamEnd::Complete;
      return end != StreamEnd::Damaged &&
             (end != StreamEnd::CheckMismatch || decoded >= kSureOutput);
    }
    decoded += got;
  }
  return true;
}

std::unique_ptr<FoundStream> IfItDecodes(std::unique_ptr<ParsedStream> stream, ByteSource& source,
                                         Header header) {
  if (stream->Refused() || PassesTrial(*stream, source, header)) return stream;
  return nullptr;
}

}  // namespace tolvane
