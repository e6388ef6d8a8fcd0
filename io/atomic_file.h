// A destination that gets all of its new bytes or none: the careful way to
// write a file that may already hold something the user wants to keep.
#pragma once

#include <string>

#include "checked_file.h"

namespace tolvane {

/// Writes destName in full or not at all.
///
/// A destination that does not exist yet, or is a regular file, is written
/// through a new temporary file in its directory (created exclusively, never
/// through a link, with the old file's permissions or the usual ones);
/// Commit() moves it over destName in one step. Until then, and for good if
/// the object dies uncommitted (an error, a signal turned into Interrupted),
/// an existing destName is unchanged and nothing of the temporary file is
/// left. A link named destName is replaced, its target never written.
///
/// Anything else (a FIFO, a terminal, /dev/null, and every name in /dev or
/// /proc such as /dev/stdout) is written directly, as it cannot be replaced;
/// its open never waits, so a FIFO without a reader fails at once.
///
/// Several AtomicFiles may be open in one directory at once.
class AtomicFile {
 public:
  /// Whether an existing destName may be replaced. Overwrite::No keeps
  /// whatever has that name, also a file or link that appears while the
  /// bytes are written: the open or Commit() then raises ExistsError. As no
  /// file is replaced then, there is nothing a power cut could destroy, and
  /// Commit() does not wait for the device (saving a thousand small finds
  /// would otherwise wait for a thousand flushes).
  enum class Overwrite { Yes, No };

  /// Opens the destination. source is the file the bytes will come from: a
  /// destination that is that very file (same device and inode, compared on
  /// the open descriptors, so a link swapped in meanwhile cannot fool it)
  /// raises SameFileError before anything is created. Raises IoError when
  /// the destination cannot be opened or its temporary file not created.
  AtomicFile(const std::string& destName, const CheckedFile& source,
             Overwrite overwrite = Overwrite::Yes);
  /// Removes the temporary file unless Commit() has succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  /// Where to write the new contents.
  CheckedFile& File() noexcept { return file_; }

  /// Flushes the bytes to the device (Overwrite::Yes), closes the file and
  /// puts it in place of destName. Raises IoError if any of that fails; the destination is
  /// then as it was.
  void Commit();

 private:
  void CreateTemporary(const std::string& directory, const std::string& base, mode_t mode);

  std::string destName_;
  Overwrite overwrite_;
  std::string tempName_;  // empty when written directly
  CheckedFile file_;
  bool committed_ = false;
};

}  // namespace tolvane
