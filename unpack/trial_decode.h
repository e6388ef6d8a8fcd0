// The sure test every unpacker puts a candidate to before it calls it a
// stream: a bounded decode that must meet no error in the data.
#pragma once

#include "scan/byte_source.h"
#include "scan/unpacker.h"

namespace tolvane {

/// Whether stream decodes from input without an error in its data for its
/// first 64 KiB of output, or to its end if shorter. A stream that runs out
/// of bytes passes: it is a stream, damaged; so does one whose check value
/// differs, unless it decoded to fewer than 256 bytes (as chance bytes do).
bool PassesTrial(const FoundStream& stream, ByteSource& input);

}  // namespace tolvane
