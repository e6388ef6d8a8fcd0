// The sure test every unpacker puts a candidate to before it calls it a
// stream: a bounded decode that must meet no error in the data.
#pragma once

#include "base/byte_source.h"
#include "plugin/unpacker.h"

namespace tolvane {

/// How much a stream's header tells of it.
enum class Header {
  /// Several fixed bytes and fields that must make sense (ZIP, gzip, xz,
  /// bzip2, zstd): a stream that then runs out of bytes, or whose check
  /// value differs, is a stream, damaged (unless it decoded to fewer than
  /// 256 bytes, as chance bytes do).
  Vouches,
  /// Two bytes of which one in 32 x 31 chance positions passes (zlib):
  /// chance bytes decode as deflate for a few hundred bytes now and then,
  /// so only the data vouches: a stream that ends within the trial must
  /// end whole, its check value right.
  Weak
};

/// Whether stream decodes from input without an error in its data for its
/// first 64 KiB of output, or to its end if shorter, as header says.
bool PassesTrial(const FoundStream& stream, ByteSource& input, Header header);

}  // namespace tolvane
