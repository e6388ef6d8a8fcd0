// The sure test every unpacker puts a candidate to before it calls it a
// stream: a bounded decode that must meet no error in the data.
#pragma once

#include "scan/byte_source.h"
#include "scan/unpacker.h"

namespace tolvane {

/// Whether stream decodes from input without an error in its data for its
/// first 64 KiB of output, or to its end if shorter. A stream that runs out
/// of bytes, or whose check value differs, passes: it is a stream, damaged.
bool PassesTrial(const FoundStream& stream, ByteSource& input);

}  // namespace tolvane
