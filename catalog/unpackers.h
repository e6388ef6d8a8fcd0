// Every unpacker, as a deep search uses them.
#pragma once

#include "plugin/unpacker.h"

namespace tolvane {

/// One unpacker per codec, the most valuable first: ZIP entries, gzip
/// members, zlib streams, xz streams, bzip2 streams, zstd frames, LZ4
/// frames, .lzma streams.
Unpackers MakeUnpackers();

}  // namespace tolvane
