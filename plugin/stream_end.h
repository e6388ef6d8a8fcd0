// How the decoding of a stream of compressed data ended.
#pragma once

namespace tolvane {

/// How a stream's decoding ended.
enum class StreamEnd {
  /// At its own end, its check value (where it has one) as the data says.
  Complete,
  /// Its bytes ran out before its end.
  Truncated,
  /// Its data could not be decoded further.
  Damaged,
  /// Decoded to its end, where its check value (or length) differs.
  CheckMismatch,
  /// Its output reached a cap before its end: what came before is searched.
  Capped,
  /// The decoded bytes of all streams of the search reached their bound
  /// (DeepLimits::TotalFor) inside it: what came before is searched.
  TotalCapped,
  /// Found once the search's streams had given all the decoded bytes it
  /// allows: listed, not read.
  TotalSpent,
  /// Its decoder would need more memory than a decoder may have: not read.
  MemoryCapped,
  /// Encrypted: listed, never read.
  Encrypted,
  /// A method of its container that no decoder here reads: listed, not read.
  Unsupported,
  /// Its sizes are in a ZIP64 extra field that is missing, cut short or
  /// gives no size a file can hold: where its data ends is unknown, so it
  /// is listed, not read.
  BadZip64,
  /// The search was stopped inside it.
  Stopped,
  /// Decoded bytes that a reader could still ask for found no room in the
  /// temporary directory (a full disk): what came before is searched.
  SpillFailed,
  /// More streams lie around it than the search goes into: listed, not
  /// read.
  TooDeep
};

/// "ok", "truncated", "damaged", "bad check value", "expansion capped",
/// "total capped", "total spent",
/// "memory capped", "encrypted", "unsupported method", "bad ZIP64 field",
/// "stopped",
/// "temporary file failed", "too deep".
const char* StreamEndName(StreamEnd end);

}  // namespace tolvane
