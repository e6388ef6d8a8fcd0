// A byte range of a file, or of a stream's decoded bytes, as libsndfile's virtual
// I/O sees it: a file of its own, read in place without a copy.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>

#include "base/byte_source.h"

namespace tolvane {

class FileRange {
 public:
  /// Shows [offset, offset + length) of file (an open file or decoded
  /// bytes), clipped to its end.
  FileRange(std::shared_ptr<ByteSource> file, std::int64_t offset, std::int64_t length);

  /// The callbacks for sf_open_virtual, with this object as user data.
  /// They never throw: a failed read reads nothing.
  static SF_VIRTUAL_IO& Callbacks();

 private:
  static sf_count_t Length(void* self);
  static sf_count_t Seek(sf_count_t offset, int whence, void* self);
  static sf_count_t Read(void* out, sf_count_t count, void* self);
  static sf_count_t Tell(void* self);

  std::shared_ptr<ByteSource> file_;
  std::int64_t start_;
  std::int64_t length_;
  std::int64_t pos_ = 0;
};

}  // namespace tolvane
