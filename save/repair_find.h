// Saving a damaged RIFF WAVE or AIFF find as a file that every reader opens:
// the lengths that streaming writers leave behind (0, 0xFFFFFFFF,
// 0x7FFFF000) or that a cut file makes untrue are rebuilt from the bytes
// that are there.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "engine/scan_state.h"
#include "io/atomic_file.h"

namespace tolvane {

/// What a repair found and what it wrote, for the caller to report.
struct RepairSizes {
  /// 8 + the RIFF/FORM length field, read unsigned.
  std::int64_t sizeBefore = 0;
  /// The bytes written.
  std::int64_t sizeAfter = 0;
  /// The data ("data", or "SSND" with its 8 leading bytes) length field.
  std::int64_t dataBefore = 0;
  std::int64_t dataAfter = 0;
  /// false when the find was sound and was saved byte for byte as it is.
  bool repaired = false;
};

/// One stretch of the file a repair writes: literal bytes, or else count
/// bytes of the source from offset from.
struct RepairPiece {
  std::vector<std::uint8_t> bytes;
  std::int64_t from = 0;
  std::int64_t count = 0;
};

struct RepairPlan {
  RepairSizes sizes;
  /// The whole file, in order.
  std::vector<RepairPiece> pieces;
};

/// How the find at offset of bytes is to be written. A sound find (its
/// lengths fit the bytes there, its frame count agrees with its data, no
/// chunk inside it is cut) is planned as its own chunk, unchanged. Otherwise:
/// - the data length is kept unless it is 0, 0xFFFFFFFF or 0x7FFFF000 or runs
///   past the end of bytes; then the data runs to the end of the RIFF/FORM
///   chunk where its length is believable, else to the end of bytes, cut
///   down to whole frames (the block align; AIFF: channels times the sample
///   bytes);
/// - a pad byte follows data of an odd length;
/// - the chunks before the data are kept; after data of a kept length, every
///   whole chunk up to the first cut or unreadable one is kept;
/// - a frame count (a block codec's "fact", AIFF's in "COMM") that is
///   larger than the data's whole frames or blocks hold, or unbelievable,
///   becomes what they hold;
/// - the RIFF/FORM length is recomputed.
/// Reads a bounded number of headers, never the data. Raises
/// UnrepairableError when there is no RIFF WAVE or FORM AIFF/AIFC at offset,
/// no whole format chunk or no data chunk header before the data; IoError
/// when a read fails.
RepairPlan PlanRepair(ByteSource& bytes, std::int64_t offset);

/// Writes the find at offset of the open source to destName as PlanRepair
/// plans it. The write commits on success as CopyChunk's does (AtomicFile):
/// whatever fails, an existing destName is unchanged and no partial file is
/// left; overwrite and stop as there. Errors as PlanRepair's, and as
/// CopyChunk's for the destination.
RepairSizes SaveRepaired(CheckedFile& source, std::int64_t offset, const Destination& destName,
                         AtomicFile::Overwrite overwrite, const std::atomic<bool>* stop);

/// SaveRepaired from sourceName, opened as state.SourceFile for the call and
/// closed whatever happens.
RepairSizes ExtractRepairedAt(ScanState& state, const std::string& sourceName, std::int64_t offset,
                              const Destination& destName, const std::atomic<bool>* stop = nullptr);

}  // namespace tolvane
