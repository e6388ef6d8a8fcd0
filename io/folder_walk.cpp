#include "folder_walk.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "base/errors.h"
#include "io_codes.h"
#include "sys_calls.h"

namespace tolvane {
namespace {

// A folder is opened without waiting and, unless links are followed,
// without going through a link.
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
// A folder on the way to a file only names what lies below it.
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) sys::Active().close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const noexcept { return fd_; }

 private:
  int fd_;
};

/// The names in the open folder fd (not "." and ".."), in byte order;
/// false with errno set when it cannot be read. fd stays open.
bool NamesIn(int fd, std::vector<std::string>& names) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* const dir = own < 0 ? nullptr : ::fdopendir(own);
  if (dir == nullptr) {
    const int error = errno;
    if (own >= 0) ::close(own);
    errno = error;
    return false;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, &::closedir);
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  if (errno != 0) return false;
  std::sort(names.begin(), names.end());
  return true;
}

std::string Joined(const std::string& above, const std::string& name) {
  return above.empty() || above.ends_with('/') ? above + name : above + "/" + name;
}

/// What the file is, for the message when it is not the one listed.
std::string WhatItIs(const struct stat& status) {
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISCHR(status.st_mode)) return "a character device";
  if (S_ISBLK(status.st_mode)) return "a block device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  if (S_ISLNK(status.st_mode)) return "a symbolic link";
  return "another file";
}

}  // namespace

class FolderWalk::Lister {
 public:
  explicit Lister(FolderWalk& walk) : walk_(walk) {}

  /// Lists the folder open as fd, reached as path (the names below the
  /// walk's folder: below).
  void Enter(const Descriptor& fd, const std::string& path, const std::string& below) {
    struct stat status {};
    if (sys::Active().fstat(fd.Get(), &status) != 0) {
      walk_.unlisted_.push_back({path, errno});
      return;
    }
    if (!entered_.insert({status.st_dev, status.st_ino}).second) return;
    std::vector<std::string> names;
    if (!NamesIn(fd.Get(), names)) {
      walk_.unlisted_.push_back({path, errno});
      return;
    }
    for (const std::string& name : names) Take(fd, Joined(path, name), Joined(below, name), name);
  }

 private:
  void Take(const Descriptor& folder, const std::string& path, const std::string& below,
            const std::string& name) {
    struct stat status {};
    if (sys::Active().fstatat(folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      // Gone since the folder was read: nothing to search.
      if (errno != ENOENT) walk_.unlisted_.push_back({path, errno});
      return;
    }
    if (S_ISLNK(status.st_mode)) {
      // Dangling links lead nowhere.
      if (!walk_.follow_ || sys::Active().fstatat(folder.Get(), name.c_str(), &status, 0) != 0) {
        return;
      }
    }
    if (S_ISREG(status.st_mode)) {
      walk_.files_.push_back({path, below, status.st_dev, status.st_ino});
    } else if (S_ISDIR(status.st_mode)) {
      const int flags = kListFlags | (walk_.follow_ ? 0 : O_NOFOLLOW);
      const Descriptor child(sys::Active().openat(folder.Get(), name.c_str(), flags, 0));
      if (child.Get() < 0) {
        walk_.unlisted_.push_back({path, errno});
        return;
      }
      Enter(child, path, below);
    }
  }

  FolderWalk& walk_;
  std::set<std::pair<dev_t, ino_t>> entered_;
};

FolderWalk::FolderWalk(const std::string& folder, bool follow)
    : folder_(Folder::Existing(folder)), follow_(follow) {
  const Descriptor listed(sys::Active().openat(folder_.Descriptor(), ".", kListFlags, 0));
  if (listed.Get() < 0) {
    unlisted_.push_back({folder, errno});
    return;
  }
  Lister(*this).Enter(listed, folder, "");
}

CheckedFile FolderWalk::Open(const ListedFile& file) const {
  CheckedFile opened;
  if (follow_) {
    opened.OpenExistingIn(folder_.Descriptor(), file.below, true, file.path);
  } else {
    // Each folder on the way is passed without following a link, from the
    // one above it.
    std::optional<Descriptor> on;
    std::string::size_type from = 0;
    for (auto slash = file.below.find('/'); slash != std::string::npos;
         from = slash + 1, slash = file.below.find('/', from)) {
      const std::string name = file.below.substr(from, slash - from);
      const int above = on ? on->Get() : folder_.Descriptor();
      Descriptor next(sys::Active().openat(above, name.c_str(), kPassFlags, 0));
      if (next.Get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
          throw ChangedError(ChangedError::Since::Listing, "a link or a file on the way to it");
        }
        throw IoErrorForErrno(errno, file.path);
      }
      on.emplace(std::move(next));
    }
    const int above = on ? on->Get() : folder_.Descriptor();
    if (!opened.OpenExistingIn(above, file.below.substr(from), false, file.path)) {
      throw ChangedError(ChangedError::Since::Listing, "a symbolic link");
    }
  }
  const struct stat status = opened.Status();
  if (!S_ISREG(status.st_mode) || status.st_dev != file.device || status.st_ino != file.inode) {
    throw ChangedError(ChangedError::Since::Listing, WhatItIs(status));
  }
  return opened;
}

}  // namespace tolvane
