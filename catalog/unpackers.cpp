/*
 * Builds a fresh list of unpackers on each call; the push order is its order, so moving a line
 * renumbers signatures counted along it.
 */
#include "unpackers.h"

#include "unpack/codec_unpackers.h"

namespace tolvane {

Unpackers MakeUnpackers() {
  Unpackers unpackers;
  unpackers.push_back(MakeZipUnpacker());
  unpackers.push_back(MakeGzipUnpacker());
  unpackers.push_back(MakeZlibUnpacker());
  unpackers.push_back(MakeXzUnpacker());
  unpackers.push_back(MakeBzip2Unpacker());
  unpackers.push_back(MakeZstdUnpacker());
  unpackers.push_back(MakeLz4Unpacker());
  unpackers.push_back(MakeLzmaAloneUnpacker());
  return unpackers;
}

}  // namespace tolvane
