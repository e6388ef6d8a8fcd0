// The unpackers of the deflate family: ZIP entries, gzip members and zlib
// streams.
#pragma once

#include <memory>

#include "plugin/unpacker.h"

namespace tolvane {

/// ZIP local file entries ("PK\3\4"): stored, deflated, bzip2, LZMA, zstd
/// and xz ones decoded and checked against their CRC-32 (from the header, or from the data
/// descriptor after the data); encrypted ones and other methods listed,
/// not read. The member's name names the decoded bytes.
std::unique_ptr<Unpacker> MakeZipUnpacker();

/// gzip members (RFC 1952), checked against their CRC-32 and length.
std::unique_ptr<Unpacker> MakeGzipUnpacker();

/// zlib streams (RFC 1950) without a preset dictionary, checked against
/// their Adler-32. Its two header bytes say little: a stream shorter than
/// the trial counts only when it ends whole, its Adler-32 right.
std::unique_ptr<Unpacker> MakeZlibUnpacker();

/// xz streams, bzip2 streams, zstd frames and LZ4 frames, each checked by
/// its codec (xz's and zstd's decoders within kDecoderMemory, LZ4's within
/// two of its blocks of at most 4 MiB).
std::unique_ptr<Unpacker> MakeXzUnpacker();
std::unique_ptr<Unpacker> MakeBzip2Unpacker();
std::unique_ptr<Unpacker> MakeZstdUnpacker();
std::unique_ptr<Unpacker> MakeLz4Unpacker();

/// .lzma streams of the properties byte every tool writes (0x5D), a
/// dictionary size the tools write and a sane decoded size, decoded to
/// their end marker or to that size; a dictionary that needs more than
/// kDecoderMemory is listed, not read.
std::unique_ptr<Unpacker> MakeLzmaAloneUnpacker();

}  // namespace tolvane
