// Copying one found chunk into a file of its own.
#pragma once

#include <string>

#include "scan_state.h"

namespace tolvane {

/// Copies the chunk of find waveNumber (its 4-byte tag, its 4-byte length
/// field and that many body bytes, checked in no way) from sourceName to
/// destName, which is created or emptied. On return both files are closed.
///
/// Errors, and what destName holds after each:
/// - the source cannot be opened (IoError), waveNumber outside 1..1000
///   (RangeError), fewer than 4 bytes at the offset (IoError 100), destName
///   is sourceName itself through any path or link (SameFileError): not
///   created, an existing file untouched;
/// - destName cannot be created: IoError, an existing file untouched;
/// - the length field is cut off (IoError 100): the 4 tag bytes;
/// - a negative length (ChunkLengthError) or a body that runs past the end
///   of the source (IoError 100): the 8 header bytes;
/// - a write fails (IoError 101 for a full disk): the bytes written so far.
/// Every file opened here is closed on every path; memory use is bounded
/// whatever the length.
void ExtractChunk(ScanState& state, const std::string& sourceName, int waveNumber,
                  const std::string& destName);

}  // namespace tolvane
