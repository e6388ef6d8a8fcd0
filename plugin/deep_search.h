// What a search inside compressed data decodes, and the bounds on what
// that may cost, whatever the data claims.
#pragma once

#include <cstdint>

#include "unpacker.h"

namespace tolvane {

/// Bounds on what decoding may cost, whatever the data claims.
struct DeepLimits {
  /// Streams inside streams: 1 decodes the file's own streams only.
  int depth = 8;
  /// Decoded bytes of one stream.
  std::int64_t streamOutput = std::int64_t{4} << 30;
  /// A stream's output may exceed its input read so far this many times
  /// over only within the first ratioFloor bytes.
  std::int64_t ratio = 1100;
  std::int64_t ratioFloor = std::int64_t{64} << 20;
  /// Decoded bytes of all streams of one search.
  std::int64_t total = std::int64_t{64} << 30;
  /// What the decoders of one search may hold at once; with the engine's
  /// buffers (a few hundred KiB a level) a search stays within 64 MiB.
  std::int64_t decoderMemory = std::int64_t{40} << 20;
};

/// What a deep search decodes and how far.
struct DeepSearch {
  const Unpackers& unpackers;
  DeepLimits limits;
};

}  // namespace tolvane
