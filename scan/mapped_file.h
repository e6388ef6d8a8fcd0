// Reading a file through a read-only mapping of it, which spares the copy
// that read() makes into a buffer. Mappings carry one risk that reads do
// not: touching a page that cannot be read (the file was cut meanwhile, or
// the disk failed) raises SIGBUS, which would end the program. Here such a
// page reads as zeros instead and the mapping notes the fault, so that its
// user reads those bytes the ordinary way and meets the file's new end or
// the read error there, as a reader would have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checked_file.h"

namespace tolvane {

class MappedFile {
 public:
  /// Maps the first size bytes of the open file. Maps nothing where the
  /// file cannot be mapped (size 0, a file system without mappings, every
  /// mapping slot in use): Data() is null then and the caller reads.
  MappedFile(const CheckedFile& file, std::int64_t size) noexcept;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  /// The file's first bytes, or null.
  const std::uint8_t* Data() const noexcept { return data_; }
  /// How many bytes are mapped (0 when none are).
  std::size_t Length() const noexcept { return length_; }
  /// Whether a page of the mapping could not be read since it was made:
  /// bytes taken from it since then may be zeros the file does not hold.
  bool Faulted() const noexcept;
  /// Lets the pages before pos leave the process's memory, a few MiB at a
  /// time: they stay in the page cache and come back if read again. A scan
  /// that tells where it is keeps little resident, however large the file.
  void Passed(std::int64_t pos) noexcept;
  /// Unmaps the file; Data() is null afterwards.
  void Release() noexcept;

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t passed_ = 0;  // the pages before it have been let go
  int slot_ = -1;           // where the fault handler watches this mapping
};

}  // namespace tolvane
