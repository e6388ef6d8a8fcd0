#include "trial_decode.h"

#include <array>

#include "parsed_stream.h"

namespace tolvane {

bool PassesTrial(const FoundStream& stream, ByteSource& input) {
  constexpr std::size_t kTrial = 64 * 1024;
  const std::unique_ptr<StreamDecoder> decoder = stream.Open(input);
  // One reused buffer per thread: a trial runs at every candidate.
  thread_local std::array<std::uint8_t, 16 * 1024> block;
  std::size_t decoded = 0;
  while (decoded < kTrial) {
    const std::size_t got = decoder->Read(block.data(), block.size());
    if (got == 0) return decoder->Ending() != StreamEnd::Damaged;
    decoded += got;
  }
  return true;
}

std::unique_ptr<FoundStream> IfItDecodes(std::unique_ptr<ParsedStream> stream, ByteSource& source) {
  if (stream->Refused() || PassesTrial(*stream, source)) return stream;
  return nullptr;
}

}  // namespace tolvane
