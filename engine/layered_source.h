// The decoded bytes a find inside streams lies in, opened again from the
// file it was found in: what an extraction copies and a player decodes.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "base/byte_source.h"
#include "base/stream_address.h"
#include "decoded_source.h"
#include "io/checked_file.h"
#include "plugin/deep_search.h"
#include "plugin/unpacker.h"

namespace tolvane {

class LayeredSource {
 public:
  /// Finds each stream of layers again at its offset, by the unpacker that
  /// finds one of that codec and member there; raises IoError 100 when none
  /// does (the file has changed since the search: the bytes are not there).
  /// file, unpackers and stop outlive it. The bytes are decoded as they are
  /// read, forward; a read once stop is set gives no bytes.
  LayeredSource(const CheckedFile& file, const StreamLayers& layers, const Unpackers& unpackers,
                const std::atomic<bool>& stop);

  const StreamLayers& Layers() const { return layers_; }
  /// The decoded bytes of the innermost stream. Its size is not known
  /// before they are read: reads come up short at their end.
  ByteSource& Bytes() { return *reader_; }

 private:
  const StreamLayers layers_;
  /// A decoder a layer, and the trial of the next while it is found.
  DecoderMemory memory_;
  const FileOrigin file_;
  std::vector<std::unique_ptr<FoundStream>> streams_;
  std::vector<std::unique_ptr<StreamOrigin>> origins_;
  std::unique_ptr<ByteSource> reader_;
};

}  // namespace tolvane
