// A destination that gets all of its new bytes or none: the careful way to
// write a file that may already hold something the user wants to keep.
#pragma once

#include <string>

#include "checked_file.h"
#include "folder.h"

namespace tolvane {

/// Where an AtomicFile writes: a path as the user named it, the program's
/// standard output, or an entry of a Folder that files are saved into.
class Destination {
 public:
  /// The file path names, the user's own choice. Implicit: where a
  /// destination is asked for, a path is the usual one.
  Destination(std::string path) : name_(std::move(path)), shown_(name_) {}
  Destination(const char* path) : Destination(std::string(path)) {}
  /// The entry name of folder, which must outlive the AtomicFile.
  Destination(const Folder& folder, std::string name)
      : folder_(&folder), name_(std::move(name)), shown_(folder.PathOf(name_)) {}
  /// Standard output as it is open (what "-" names on a command line).
  static Destination StandardOutput() {
    Destination out("-");
    out.standardOutput_ = true;
    return out;
  }

  /// The folder of an entry; null for a path or standard output.
  const Folder* InFolder() const noexcept { return folder_; }
  bool IsStandardOutput() const noexcept { return standardOutput_; }
  /// The path, or the name in the folder.
  const std::string& Name() const noexcept { return name_; }
  /// The name to show and report: the path, the folder's path with the
  /// name, or "-".
  const std::string& Shown() const noexcept { return shown_; }

 private:
  const Folder* folder_ = nullptr;
  bool standardOutput_ = false;
  std::string name_;
  std::string shown_;
};

/// Writes a destination in full or not at all.
///
/// A path that does not exist yet, or is a regular file, is written
/// through a new temporary file in its directory (created exclusively, never
/// through a link, with the old file's permissions or the usual ones);
/// Commit() moves it over the path in one step. Until then, and for good if
/// the object dies uncommitted (an error, a signal turned into Interrupted),
/// an existing file is unchanged and nothing of the temporary file is
/// left. A link at the path is replaced, its target never written. Any
/// other path (a FIFO, a terminal, /dev/null, and every name in /dev or
/// /proc such as /dev/stdout) is written directly, as it cannot be
/// replaced; its open never waits, so a FIFO without a reader fails at once.
///
/// An entry of a Folder is written the same way, except that nothing at
/// its name is ever opened or followed: the temporary file is made from the
/// folder's descriptor and renamed within it, and whatever has the name (a
/// regular file, a link to anything, a FIFO, a device) is replaced by that
/// rename. A regular file's permissions pass to its replacement; a folder
/// at the name raises IoError 5.
///
/// Standard output is written directly as it is open, never emptied.
///
/// Several AtomicFiles may be open in one directory at once.
class AtomicFile {
 public:
  /// Whether an existing destination may be replaced. Overwrite::No keeps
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
  AtomicFile(const Destination& dest, const CheckedFile& source,
             Overwrite overwrite = Overwrite::Yes);
  /// Removes the temporary file unless Commit() has succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  /// Where to write the new contents.
  CheckedFile& File() noexcept { return file_; }

  /// Flushes the bytes to the device (Overwrite::Yes), closes the file and
  /// puts it in place of the destination. Raises IoError if any of that
  /// fails; the destination is then as it was.
  void Commit();

 private:
  void OpenPath(const CheckedFile& source);
  void OpenInFolder(const Folder& folder, const CheckedFile& source);
  void OpenStandardOutput(const CheckedFile& source);
  void CreateTemporary(const std::string& directory, const std::string& base, mode_t mode);
  int Rename() const;
  void RemoveTemporary() const noexcept;

  const Folder* folder_ = nullptr;  // whose entries the names below are
  std::string destName_;            // a path, or a name in folder_
  std::string shown_;
  Overwrite overwrite_;
  std::string tempName_;  // empty when written directly
  CheckedFile file_;
  bool committed_ = false;
};

}  // namespace tolvane
