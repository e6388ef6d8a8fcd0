// Where a decoded stream keeps bytes that passed its memory hold while a
// reader may still ask for them: a file without a name in the temporary
// directory, written forward and read back with pread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/checked_file.h"

namespace tolvane {

/// One run of decoded bytes, [Start(), End()), kept on disk. The file is
/// made at the first Append() and gone (its space with it) when the object
/// goes: nothing is left behind whatever ends the program.
class SpillFile {
 public:
  /// A run that begins at the decoded position start.
  explicit SpillFile(std::int64_t start) : start_(start), end_(start) {}

  std::int64_t Start() const { return start_; }
  std::int64_t End() const { return end_; }

  /// Adds count bytes at End(). Raises IoError when the file cannot be made
  /// or written (101 for a full disk); then none of them is kept, and
  /// what was kept before stays readable.
  void Append(const std::uint8_t* bytes, std::size_t count);
  /// Reads up to count bytes at pos (Start() <= pos < End()); fewer only at
  /// End(). Raises IoError when the read fails.
  std::size_t ReadAt(std::int64_t pos, std::uint8_t* out, std::size_t count) const;

  /// $TMPDIR when set, else /tmp.
  static std::string Directory();

 private:
  const std::int64_t start_;
  std::int64_t end_;
  CheckedFile file_;
};

}  // namespace tolvane
