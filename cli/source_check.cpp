#include "source_check.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include "base/explain.h"

namespace tolvane::cli {
namespace {

/// What the file is, for the message; nullptr for what may be searched.
const char* Unsearchable(const std::string& path, const struct stat& status) {
  if (S_ISFIFO(status.st_mode)) return "a pipe or FIFO";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  if (S_ISCHR(status.st_mode)) return "a character device";
  if (S_ISREG(status.st_mode)) {
    // /proc files say they are empty and are made up as they are read.
    struct statfs system {};
    if (::statfs(path.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC) {
      return "a /proc file";
    }
  }
  return nullptr;
}

}  // namespace

void RequireSearchableSource(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return;
  if (const char* what = Unsearchable(path, status)) {
    throw NotAFileError(ShownName(path) + " is " + what +
                        ", not a file: save it to a file first and search that");
  }
}

}  // namespace tolvane::cli
