/*
 * Fills the call table with the real system calls and hands out one shared, mutable copy, so that
 * an entry replaced there governs later calls through it.
 */
#include "sys_calls.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace tolvane::sys {
namespace {

// ::open is variadic, so its address does not fit the table's three-argument pointer.
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int RenameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

}  // namespace

void* NoMapping(void*, std::size_t, int, int, int, off_t) { return MAP_FAILED; }

Calls& Active() {
  // Entries are positional: keep them in the member order of Calls.
  static Calls calls{&OpenFile, &::read,   &::pread,         &::write, &::lseek, &::fstat,
                     &::fsync,  &::rename, &RenameNoReplace, &::close, &::mmap};
  return calls;
}

}  // namespace tolvane::sys
