/*
 * Keeps one process-wide table of system calls through which callers reach the kernel; a
 * replacement assigned through Active() takes effect from the next call.
 */
#include "sys_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tolvane::sys {
namespace {

// open is variadic, so its address does not fit the table's three-argument pointer; mode counts
// only when the flags create a file.
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int ControlFile(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

int RenameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int OpenAt(int dirfd, const char* name, int flags, mode_t mode) {
  return ::openat(dirfd, name, flags, mode);
}

int RenameAtNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}

}  // namespace

// Built once, on the first call, even among threads. Later assignments to the table are not
// synchronised, so swap it only while no other thread uses it.
Calls& Active() {
  static Calls calls{
      .open = &OpenFile,
      .pread = &::pread,
      .write = &::write,
      .lseek = &::lseek,
      .fstat = &::fstat,
      .fcntl = &ControlFile,
      .fchmod = &::fchmod,
      .ftruncate = &::ftruncate,
      .fsync = &::fsync,
      .stat = &::stat,
      .lstat = &::lstat,
      .mkdir = &::mkdir,
      .unlink = &::unlink,
      .rename = &::rename,
      .renameNoReplace = &RenameNoReplace,
      .close = &::close,
      .openat = &OpenAt,
      .mkdirat = &::mkdirat,
      .fstatat = &::fstatat,
      .renameat = &::renameat,
      .renameatNoReplace = &RenameAtNoReplace,
      .unlinkat = &::unlinkat,
  };
  return calls;
}

}  // namespace tolvane::sys
