// One open file with checked operations: every failing call raises IoError,
// with a code from the table in io_codes.h. Reads are positioned (the file
// has no position of its own that a reader could lose), writes append; every
// system call goes through the seam in sys_calls.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "folder.h"
#include "io_codes.h"

namespace tolvane {

/// What tells one state of a file from another: while device, inode, size
/// and change time stay the same, the file was neither replaced nor written.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t changeSeconds = 0;
  std::int64_t changeNanoseconds = 0;

  static FileIdentity Of(const struct stat& status) noexcept;
  bool operator==(const FileIdentity&) const = default;
};

class CheckedFile {
 public:
  CheckedFile() = default;
  ~CheckedFile();
  CheckedFile(CheckedFile&& other) noexcept;
  CheckedFile& operator=(CheckedFile&& other) noexcept;
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  /// Opens an existing file for reading, at position 0. Never creates or
  /// truncates anything and never waits: a FIFO without a writer opens at
  /// once. A directory is refused with code 5.
  void OpenExisting(const std::string& path);
  /// As OpenExisting(), name (below the open folder, one name or several
  /// separated by "/") opened from the folder's descriptor; shownPath names
  /// it in errors. Links are followed only with followLinks: without, a
  /// link at name's last component opens nothing and returns false.
  bool OpenExistingIn(int folder, const std::string& name, bool followLinks,
                      const std::string& shownPath);
  /// As OpenExisting(), and then raises ChangedError (Since::Search),
  /// leaving the file closed, unless it is still the file searched was
  /// taken of: nothing is ever read from a file replaced or written since.
  void OpenUnchanged(const std::string& path, const FileIdentity& searched);
  /// Opens an existing file for writing, neither creating nor emptying it,
  /// and never waits: a FIFO without a reader fails at once (ENXIO). Returns
  /// false, opening nothing, when no file has that name.
  bool OpenExistingForWriting(const std::string& path);
  /// Creates path for writing only if nothing has that name, not even a
  /// link, so that nothing is ever written through a planted link. The file
  /// gets exactly mode, whatever the umask. Returns false, opening nothing,
  /// when the name is taken.
  bool CreateNew(const std::string& path, mode_t mode);
  /// As CreateNew(), the entry name of folder, made from the folder's open
  /// descriptor: whatever happens to the folder's path meanwhile, the file
  /// is made in that very folder.
  bool CreateNewIn(const Folder& folder, const std::string& name, mode_t mode);
  /// Creates a file without a name in directory (O_TMPFILE), for reading
  /// and writing, mode 0600: no other user can open it, no name can be
  /// planted for it, and its space goes back when it is closed, whatever
  /// ends the program. Raises the error of the open (EOPNOTSUPP where the
  /// file system has no such files).
  void CreateUnnamedIn(const std::string& directory);
  /// A handle of its own on the program's standard output, as the shell
  /// opened it (a terminal, a pipe, a file being appended to): writes go
  /// where that descriptor goes. Raises 103 when it is closed.
  void OpenStandardOutput();

  bool IsOpen() const noexcept { return fd_ >= 0; }

  /// The size now: the length of a regular file, the capacity of a block
  /// device, 0 for anything else (a FIFO, a terminal, /dev/zero), so that
  /// such files are never read.
  std::int64_t Size() const { return SizeOf(Status()); }
  /// Size() from status, a Status() of this file taken before: one system
  /// call less where the status is needed anyway.
  std::int64_t SizeOf(const struct stat& status) const;
  /// Where the file's data goes on after a hole of at least atLeast bytes
  /// that begins at pos, as the file system reports holes (SEEK_DATA; a
  /// hole at the end reaches the end). A hole reads as zeros, so a search
  /// may pass over it unread. Returns pos where the file system tells of no
  /// such hole, or cannot tell.
  std::int64_t SkipHole(std::int64_t pos, std::int64_t atLeast) const;
  /// Where the first hole at or after pos begins, as the file system
  /// reports holes (SEEK_HOLE; the end of the file counts as one); pos
  /// where it cannot tell.
  std::int64_t HoleFrom(std::int64_t pos) const;
  /// Reads up to count bytes at pos; fewer only at the end of the file.
  std::size_t ReadSomeAt(void* buffer, std::size_t count, std::int64_t pos) const;
  /// Reads exactly count bytes at pos: fewer raises 100.
  void ReadExactAt(void* buffer, std::size_t count, std::int64_t pos) const;
  /// Writes all count bytes straight to the file; a short write raises 101.
  void WriteExact(const void* buffer, std::size_t count);
  /// Copies count bytes from source, starting at sourcePos, to the end of
  /// what this file has written. Raises 100 when the source ends first (it
  /// may shrink meanwhile). Memory use is bounded (1 MiB) whatever count is;
  /// a count of 0 asks for no memory. stop, when given, is read between
  /// blocks; once it is set the copy ends with Interrupted.
  void CopyFrom(const CheckedFile& source, std::int64_t sourcePos, std::int64_t count,
                const std::atomic<bool>* stop = nullptr);
  /// Whether both open handles are one file (device and inode), whatever
  /// names they were opened by.
  bool IsSameFileAs(const CheckedFile& other) const;
  /// The open file's status (fstat).
  struct stat Status() const;
  /// The open file's identity now.
  FileIdentity Identity() const { return FileIdentity::Of(Status()); }
  /// Drops everything after the first length bytes.
  void Truncate(std::int64_t length);
  /// Waits until what was written is on the device.
  void Sync();

  /// Closes the file; raises the close's error, 103 if it was not open.
  void Close();
  /// Closes the file if it is open and ignores any error (error paths).
  void CloseQuietly() noexcept;

 private:
  void RequireOpen() const;
  void Adopt(int fd, const std::string& path) noexcept;
  /// Takes fd, opened for reading as path, refusing a directory.
  void AdoptForReading(int fd, const std::string& path);
  [[noreturn]] void Fail(int error) const;

  int fd_ = -1;
  std::string path_;
};

/// Closes a file when the scope is left by an error; the normal path closes
/// it itself with the checked Close() first.
class CloseOnError {
 public:
  explicit CloseOnError(CheckedFile& file) noexcept : file_(file) {}
  ~CloseOnError() { file_.CloseQuietly(); }
  CloseOnError(const CloseOnError&) = delete;
  CloseOnError& operator=(const CloseOnError&) = delete;

 private:
  CheckedFile& file_;
};

}  // namespace tolvane
