// One open file with checked operations: every failing call raises IoError.
//
// Error codes, the one table for the whole program (errno -> I/O error code):
//   ENOENT                          2  ("Datei nicht gefunden"); but 3 when a
//                                      directory on the way is missing
//   ENOTDIR, ENAMETOOLONG, ELOOP,
//   an empty name                   3  ("Ungültiger Dateiname")
//   EMFILE, ENFILE                  4  ("Zu viele Dateien geöffnet")
//   EACCES, EPERM, EROFS, EISDIR,
//   opening a directory             5  ("Dateizugriff verweigert")
//   an exact read that comes short  100 ("Lesen nach Dateiende (EOF)")
//   a short write, ENOSPC, EFBIG,
//   EDQUOT                          101 ("Kapazität der Diskette/Festplatte erschöpft")
//   any operation on a closed file  103
//   a seek before the file's start  131
//   any other errno e               1000 + e, so that it never reads as one of the above
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane {

/// The I/O error code for a failed system call's errno (table above).
int IoCodeForErrno(int error, const std::string& path = {});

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
  /// Opens an existing file for writing, neither creating nor emptying it,
  /// and never waits: a FIFO without a reader fails at once (ENXIO). Returns
  /// false, opening nothing, when no file has that name.
  bool OpenExistingForWriting(const std::string& path);
  /// Creates path for writing only if nothing has that name, not even a
  /// link, so that nothing is ever written through a planted link. The file
  /// gets exactly mode, whatever the umask. Returns false, opening nothing,
  /// when the name is taken.
  bool CreateNew(const std::string& path, mode_t mode);

  bool IsOpen() const noexcept { return fd_ >= 0; }

  /// The size now: the length of a regular file, the capacity of a block
  /// device, 0 for anything else (a FIFO, a terminal, /dev/zero), so that
  /// such files are never read.
  std::int64_t Size() const;
  std::int64_t Position() const;
  /// Moves to pos, which may lie past the end; a negative pos raises 131.
  void Seek(std::int64_t pos);
  /// Where the file's data goes on after a hole of at least atLeast bytes
  /// that begins at pos, as the file system reports holes (SEEK_DATA; a
  /// hole at the end reaches the end). A hole reads as zeros, so a search
  /// may pass over it unread. Returns pos where the file system tells of no
  /// such hole, or cannot tell. Leaves Position() where it was.
  std::int64_t SkipHole(std::int64_t pos, std::int64_t atLeast) const;
  /// Reads up to count bytes; fewer only at the end of the file.
  std::size_t ReadSome(void* buffer, std::size_t count);
  /// Reads up to count bytes at pos, leaving Position() where it was; fewer
  /// only at the end of the file.
  std::size_t ReadSomeAt(void* buffer, std::size_t count, std::int64_t pos) const;
  /// A read-only mapping of the file's first length bytes (see MappedFile,
  /// which unmaps it), or null where the file cannot be mapped.
  const void* MapForReading(std::size_t length) const noexcept;
  /// Reads exactly count bytes: fewer raises 100 (the position has moved past
  /// the bytes that were there).
  void ReadExact(void* buffer, std::size_t count);
  /// Writes all count bytes straight to the file; a short write raises 101.
  void WriteExact(const void* buffer, std::size_t count);
  /// Copies count bytes from source, starting at sourcePos, to the end of
  /// what this file has written. Raises 100 when the source ends first (it
  /// may shrink meanwhile). Memory use is bounded (1 MiB) whatever count is;
  /// a count of 0 asks for no memory. stopped, when given, is asked between
  /// blocks; true ends the copy with Interrupted.
  void CopyFrom(const CheckedFile& source, std::int64_t sourcePos, std::int64_t count,
                bool (*stopped)() = nullptr);
  /// Whether both open handles are one file (device and inode), whatever
  /// names they were opened by.
  bool IsSameFileAs(const CheckedFile& other) const;
  /// The open file's status (fstat).
  struct stat Status() const;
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
  [[noreturn]] void Fail(int error) const;

  int fd_ = -1;
  std::int64_t pos_ = 0;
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
