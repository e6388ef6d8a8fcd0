#include "folder.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "base/errors.h"
#include "io_codes.h"
#include "sys_calls.h"

namespace tolvane {
namespace {

// O_PATH: a folder is only ever named in calls relative to it, which needs
// no right to list it, just as saving into it by its path does not.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

/// mkdir that counts a name that is taken as done: whether it is a folder
/// shows when it is opened. Returns whether it was taken.
bool MakeIfMissing(const std::string& path) {
  if (sys::Active().mkdir(path.c_str(), 0777) == 0) return false;
  if (errno != EEXIST) throw IoErrorForErrno(errno, path);
  return true;
}

}  // namespace

Folder Folder::Make(const std::string& path, bool parents) {
  if (parents) {
    for (auto slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      if (path[slash - 1] != '/') MakeIfMissing(path.substr(0, slash));
    }
  }
  const bool taken = MakeIfMissing(path);
  const int fd = sys::Active().open(path.c_str(), kFolderFlags, 0);
  // A name that was taken by anything but a folder (a file, a link to
  // nothing) is no folder's name.
  if (fd < 0) throw IoErrorForErrno(taken ? ENOTDIR : errno, path);
  return Folder(fd, path);
}

Folder Folder::Existing(const std::string& path) {
  if (path.empty()) throw IoError(3);
  const int fd = sys::Active().open(path.c_str(), kFolderFlags, 0);
  if (fd < 0) throw IoErrorForErrno(errno, path);
  return Folder(fd, path);
}

std::optional<Folder> Folder::Open(const std::string& path) {
  const int fd = path.empty() ? -1 : sys::Active().open(path.c_str(), kFolderFlags, 0);
  if (fd < 0) return std::nullopt;
  return Folder(fd, path);
}

Folder::~Folder() {
  if (fd_ >= 0) sys::Active().close(fd_);
}

Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) sys::Active().close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

std::string Folder::PathOf(const std::string& name) const {
  return (path_.ends_with('/') ? path_ : path_ + "/") + name;
}

std::optional<struct stat> Folder::Entry(const std::string& name) const {
  struct stat status {};
  if (sys::Active().fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return status;
}

Folder Folder::OpenBeneath(const std::string& relative) const { return Beneath(relative, false); }

Folder Folder::CreateBeneath(const std::string& relative) const { return Beneath(relative, true); }

Folder Folder::Beneath(const std::string& relative, bool create) const {
  const auto slash = relative.find('/');
  Folder child = Child(relative.substr(0, slash), create);
  return slash == std::string::npos ? std::move(child)
                                    : child.Beneath(relative.substr(slash + 1), create);
}

Folder Folder::Child(const std::string& name, bool create) const {
  const std::string shown = PathOf(name);
  if (name.empty() || name == "." || name == "..") throw IoError(3, EINVAL, shown);
  if (create && sys::Active().mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) {
    throw IoErrorForErrno(errno, shown, shown);
  }
  const int fd = sys::Active().openat(fd_, name.c_str(), kFolderFlags | O_NOFOLLOW, 0);
  if (fd >= 0) return Folder(fd, shown);
  const int error = errno;
  if (error != ENOTDIR && error != ELOOP) throw IoErrorForErrno(error, shown, shown);
  // Both a link and a file give either errno, depending on the flags and
  // the kernel: the entry itself tells which it is.
  const std::optional<struct stat> there = Entry(name);
  throw IoError(3, there && S_ISLNK(there->st_mode) ? ELOOP : ENOTDIR, shown);
}

}  // namespace tolvane
