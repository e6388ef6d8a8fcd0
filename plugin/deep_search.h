// What a search inside compressed data decodes, and the bounds on what
// that may cost, whatever the data claims.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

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
  /// Decoded bytes of all streams of one search: totalPerInputByte times
  /// the searched file's size, at least total (TotalFor()). A bomb ends
  /// within seconds; an archive of sounds decodes to a few times its size.
  std::int64_t total = std::int64_t{1} << 30;
  std::int64_t totalPerInputByte = 200;
  /// What the decoders of the streams found at one level (the file's own
  /// bytes, or one stream's) may hold at once. A level decodes one stream
  /// at a time, so a stream inside others always gets its decoder, however
  /// much those around it hold; a search holds at most depth times this.
  /// Room for one decoder of the largest dictionary or window read (16 MiB)
  /// with its input.
  std::int64_t decoderMemory = std::int64_t{17} << 20;
  /// Decoded bytes that the streams of one search hold in memory, beyond
  /// the newest piece each stream always holds; those that pass it while a
  /// reader may still ask for them go to a file in the temporary
  /// directory.
  std::int64_t hold = std::int64_t{8} << 20;

  /// The decoded bytes all streams of a search in inputSize bytes may give.
  std::int64_t TotalFor(std::int64_t inputSize) const {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    const std::int64_t byInput = totalPerInputByte > 0 && inputSize > kMost / totalPerInputByte
                                     ? kMost
                                     : inputSize * totalPerInputByte;
    return std::max(total, byInput);
  }
};

/// What a deep search decodes and how far.
struct DeepSearch {
  const Unpackers& unpackers;
  DeepLimits limits;
};

}  // namespace tolvane
