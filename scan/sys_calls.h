// The operating-system calls that the checked-file layer makes, behind one
// table of function pointers. Production code never changes it; tests swap
// single entries (with ScopedSysCalls) to inject failures that cannot be made
// real, such as EIO on a read or EMFILE on an open.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace tolvane::sys {

struct Calls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
  ssize_t (*pread)(int fd, void* buffer, std::size_t count, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, std::size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  /// rename that fails with EEXIST, changing nothing, when to exists.
  int (*renameNoReplace)(const char* from, const char* to);
  int (*close)(int fd);
  void* (*mmap)(void* address, std::size_t length, int protection, int flags, int fd, off_t offset);
};

/// The table in force. The defaults are the real system calls.
Calls& Active();

/// An mmap that maps nothing (tests: files are then read, not mapped, so
/// that their reads meet injected faults).
void* NoMapping(void* address, std::size_t length, int protection, int flags, int fd, off_t offset);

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
