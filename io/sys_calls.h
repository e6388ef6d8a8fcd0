// The operating-system calls that the checked-file layer and the writers over
// it make, behind one table of function pointers. Production code never
// changes it; tests swap single entries (with ScopedSysCalls) to inject
// failures that cannot be made real, such as EIO on a read, EMFILE on an open
// or a failing fchmod.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace tolvane::sys {

struct Calls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*pread)(int fd, void* buffer, std::size_t count, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, std::size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  /// fcntl with an int argument (F_GETFL, F_SETFL).
  int (*fcntl)(int fd, int command, int argument);
  int (*fchmod)(int fd, mode_t mode);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*stat)(const char* path, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  int (*mkdir)(const char* path, mode_t mode);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
  /// rename that fails with EEXIST, changing nothing, when to exists.
  int (*renameNoReplace)(const char* from, const char* to);
  int (*close)(int fd);
  /// The calls relative to an open directory, by which everything saved
  /// into a folder is made: a name never leads out of the directory
  /// through a link on the way.
  int (*openat)(int dirfd, const char* name, int flags, mode_t mode);
  int (*mkdirat)(int dirfd, const char* name, mode_t mode);
  int (*fstatat)(int dirfd, const char* name, struct stat* status, int flags);
  int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
  /// renameat that fails with EEXIST, changing nothing, when to exists.
  int (*renameatNoReplace)(int fromDir, const char* from, int toDir, const char* to);
  int (*unlinkat)(int dirfd, const char* name, int flags);
};

/// The table in force. The defaults are the real system calls.
Calls& Active();

/// Replaces the table for one scope and restores it afterwards (tests only).
class ScopedSysCalls {
 public:
  explicit ScopedSysCalls(const Calls& replacement) : saved_(Active()) { Active() = replacement; }
  ~ScopedSysCalls() { Active() = saved_; }
  ScopedSysCalls(const ScopedSysCalls&) = delete;
  ScopedSysCalls& operator=(const ScopedSysCalls&) = delete;

 private:
  Calls saved_;
};

}  // namespace tolvane::sys
