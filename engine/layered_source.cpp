/*
 * Opens a chain of nested streams again, from the file inward. Each layer is looked for at its
 * offset in the bytes of the one around it, and its StreamOrigin then becomes the parent of the
 * next; reader_ ends up on the innermost, or on the file itself when there are no layers.
 */
#include "layered_source.h"

#include <array>

#include "base/errors.h"

namespace tolvane {
namespace {

/// Whether one of unpacker's signatures matches at offset of source: what
/// the search saw before it asked the unpacker.
bool SignatureAt(const Unpacker& unpacker, ByteSource& source, std::int64_t offset) {
  std::array<std::uint8_t, 4> bytes{};
  if (source.ReadAt(offset, bytes.data(), bytes.size()) < bytes.size()) return false;
  for (const Signature& signature : unpacker.Signatures()) {
    if (signature.Matches(bytes.data())) return true;
  }
  return false;
}

}  // namespace

// Two layers give memory_ three times the decoderMemory limit.
LayeredSource::LayeredSource(const CheckedFile& file, const StreamLayers& layers,
                             const Unpackers& unpackers, const std::atomic<bool>& stop)
    : layers_(layers),
      memory_(DeepLimits{}.decoderMemory * static_cast<std::int64_t>(layers.size() + 1)),
      file_(file, file.Size()) {
  const ByteOrigin* parent = &file_;
  for (const StreamLayer& layer : layers_) {
    const std::unique_ptr<ByteSource> around = parent->NewReader();
    std::unique_ptr<FoundStream> stream;
    for (const auto& unpacker : unpackers) {
      if (!SignatureAt(*unpacker, *around, layer.offset)) continue;
      stream = unpacker->Find(*around, layer.offset, memory_);
      if (stream && stream->Codec() == layer.codec && stream->Member() == layer.member &&
          !stream->Refused()) {
        break;
      }
      // A stream of another codec or member, or a refused one, is dropped, so that null after the
      // loop means no unpacker matched.
      stream.reset();
    }
    if (!stream) throw IoError(100);
    origins_.push_back(std::make_unique<StreamOrigin>(*stream, *parent, stop));
    streams_.push_back(std::move(stream));
    parent = origins_.back().get();
  }
  reader_ = parent->NewReader();
}

}  // namespace tolvane
