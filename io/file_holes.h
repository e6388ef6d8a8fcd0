// Hole skipping for a walk through a file front to back: the file system is
// asked once for each run of data the walk enters, not at every read. On a
// busy machine each question costs microseconds, some thousand a GiB.
#pragma once

#include <cstdint>

#include "checked_file.h"

namespace tolvane {

class FileHoles {
 public:
  /// Holes of file, which outlives this.
  explicit FileHoles(const CheckedFile& file) : file_(file) {}

  /// As CheckedFile::SkipHole. A file that changes meanwhile may have a
  /// hole passed over by reading its zeros, never data passed over.
  std::int64_t SkipHole(std::int64_t pos, std::int64_t atLeast);

 private:
  const CheckedFile& file_;
  /// Where the run of data that the walk is in ends: positions before it
  /// are data.
  std::int64_t dataEnd_ = 0;
};

}  // namespace tolvane
