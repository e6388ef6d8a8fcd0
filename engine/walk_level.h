// What the walks of one sound search share, level by level: the bytes a
// walk searches (a file's own, or a stream's decoded ones), the streams
// around them, the deep search's budget and how far the search is.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/stream_address.h"
#include "decoded_source.h"
#include "decoded_stream.h"
#include "io/file_holes.h"
#include "search_sounds.h"

namespace tolvane {

/// limits, their total set for a search in inputSize bytes.
inline DeepLimits WithTotalFor(DeepLimits limits, std::int64_t inputSize) {
  limits.total = limits.TotalFor(inputSize);
  return limits;
}

/// What the walks of one deep search share: what it decodes and within
/// which limits (the total set for the size of the bytes searched), the
/// memory its streams hold decoded bytes in, and the bytes decoded so far.
struct DeepBudget {
  DeepBudget(const DeepSearch& deep, std::int64_t inputSize)
      : search(deep), limits(WithTotalFor(deep.limits, inputSize)), held(deep.limits.hold) {}
  const DeepSearch& search;
  const DeepLimits limits;
  DecoderMemory held;
  /// Decoded bytes of every stream so far, added to by each walk's
  /// reading thread.
  std::atomic<std::int64_t> spent = 0;
};

/// How far the whole search is, shared by the walks of every level.
struct WalkProgress {
  std::int64_t done = 0;  // bytes of the file searched
  const std::int64_t size;
  std::uint64_t streams = 0;  // streams decoded
  /// The stream of the file's own bytes being decoded, whose decoder's
  /// reading in the file counts as done: one stream can be the whole file.
  const DecodedStream* outermost = nullptr;
};

/// Which bytes a walk searches: a file's own, or a stream's decoded ones.
struct WalkLevel {
  const ByteOrigin& origin;
  /// The file's holes, which may be passed over unread; null inside a
  /// stream.
  FileHoles* holes;
  /// The streams around these bytes, outermost first.
  const StreamLayers& layers;
  /// null when the search does not decode streams.
  DeepBudget* deep;
  /// The memory of the decoders of the streams found in these bytes: a
  /// level's own (limits.decoderMemory). Null when deep is.
  DecoderMemory* decoders;
  WalkProgress& progress;

  /// Whether these are the file's own bytes.
  bool InFile() const { return holes != nullptr; }
};

/// The unpackers whose streams a walk at level looks for: none without a
/// deep search. At its deepest level the streams are looked for too, to be
/// listed as not searched.
inline const Unpackers* UnpackersAt(const WalkLevel& level) {
  return level.deep == nullptr ? nullptr : &level.deep->search.unpackers;
}

}  // namespace tolvane
