#include "unpackers.h"

#include "zlib_family.h"

namespace tolvane {

Unpackers MakeUnpackers() {
  Unpackers unpackers;
  unpackers.push_back(MakeZipUnpacker());
  unpackers.push_back(MakeGzipUnpacker());
  unpackers.push_back(MakeZlibUnpacker());
  return unpackers;
}

}  // namespace tolvane
