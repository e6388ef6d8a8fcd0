#include "io_codes.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "sys_calls.h"

namespace tolvane {
namespace {

/// Whether the directory that would hold path exists (to tell a missing file
/// from a missing directory, which the system reports alike).
bool ParentExists(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat status {};
  return sys::Active().stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int IoCodeForErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return ParentExists(path) ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return 101;
    case EBADF:
      return 103;
    default:
      return 1000 + error;
  }
}

IoError IoErrorForErrno(int error, const std::string& path, std::string name) {
  return IoError(IoCodeForErrno(error, path), error, std::move(name));
}

}  // namespace tolvane
