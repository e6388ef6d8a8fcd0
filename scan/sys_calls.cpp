#include "sys_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tolvane::sys {
namespace {

int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

Calls& Active() {
  static Calls calls{&OpenFile, &::read, &::pread, &::write, &::lseek, &::fstat, &::fsync, &::rename, &::close};
  return calls;
}

}  // namespace tolvane::sys
