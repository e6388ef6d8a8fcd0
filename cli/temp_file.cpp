/*
 * Creates a uniquely named empty file and unlinks it when the object is destroyed.
 */
#include "temp_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "io/checked_file.h"

namespace tolvane::cli {
namespace {

std::string TempDirectory() {
  const char* dir = ::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

TempFile::TempFile(const std::string& prefix) : path_(TempDirectory() + "/" + prefix + "XXXXXX") {
  // Replaces the six X's inside path_ itself, so path_ then holds the real name.
  const int fd = ::mkstemp(path_.data());
  if (fd < 0) {
    const int error = errno;
    throw IoError(IoCodeForErrno(error, path_));
  }
  ::close(fd);
}

TempFile::~TempFile() { ::unlink(path_.c_str()); }

}  // namespace tolvane::cli
