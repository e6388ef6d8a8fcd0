#include "private_temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "base/errors.h"
#include "io/checked_file.h"

namespace tolvane {
namespace {

constexpr char kProgramDir[] = "tolvane";

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

/// Calls visit with the name of every entry of the open directory dirFd but
/// "." and "..", on a descriptor of its own (dirFd stays open and usable).
template <class Visit>
void ForEachEntry(int dirFd, Visit visit) noexcept {
  const int listFd = ::dup(dirFd);
  if (listFd < 0) return;
  const DirStream entries(::fdopendir(listFd));
  if (!entries) {
    ::close(listFd);
    return;
  }
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") visit(entry->d_name);
  }
}

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

/// A directory of this user that no other user may write into.
bool IsUsersOwn(const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 022) == 0;
}

std::string HomeDirectory() {
  const char* home = ::getenv("HOME");
  if (IsAbsolute(home)) return home;
  const passwd* user = ::getpwuid(::geteuid());
  return user != nullptr && IsAbsolute(user->pw_dir) ? user->pw_dir : "";
}

std::string ChooseBase() {
  const char* runtime = ::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  if (IsAbsolute(runtime) && ::stat(runtime, &status) == 0 && IsUsersOwn(status)) return runtime;
  const char* cache = ::getenv("XDG_CACHE_HOME");
  if (IsAbsolute(cache)) return cache;
  const std::string home = HomeDirectory();
  return home.empty() ? "" : home + "/.cache";
}

/// name in parent as a directory of this user, opened without following a
/// symlink; -1 with errno set otherwise (EACCES for one of another user).
int OpenOwnDirectory(int parent, const char* name) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid()) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

[[noreturn]] void Fail(int error, const std::string& path) {
  // A symlink or another kind of file where our directory belongs is a
  // refusal, not a bad name.
  if (error == ELOOP || error == ENOTDIR) error = EACCES;
  throw IoError(IoCodeForErrno(error, path));
}

/// Creates name in parent (mode 0700) unless it exists, opens it as
/// OpenOwnDirectory() does and takes every right of others away from it.
Descriptor MakePrivateDirectory(int parent, const char* name, const std::string& path) {
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) Fail(errno, path);
  Descriptor dir(OpenOwnDirectory(parent, name));
  if (!dir.Valid()) Fail(errno, path);
  struct stat status {};
  if (::fstat(dir.Get(), &status) != 0) Fail(errno, path);
  if ((status.st_mode & 077) != 0 && ::fchmod(dir.Get(), 0700) != 0) Fail(errno, path);
  return dir;
}

/// Deletes the files in parent/name, then the directory if that left it
/// empty. unlinkat never follows a link: a symlink goes, its target stays.
void RemoveCopyDirectory(int parent, const char* name) noexcept {
  {
    const Descriptor dir(OpenOwnDirectory(parent, name));
    if (!dir.Valid()) return;
    ForEachEntry(dir.Get(), [&](const char* entry) { ::unlinkat(dir.Get(), entry, 0); });
  }
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

/// The pid a copy's directory is named after, or 0 for any other name.
pid_t PidOfName(const std::string& name) {
  if (name.empty() || name.size() > 9 ||
      name.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return static_cast<pid_t>(std::stol(name));
}

bool IsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

PrivateTempDir::PrivateTempDir() : base_(ChooseBase()) {
  path_ = base_ + "/" + kProgramDir + "/" + std::to_string(::getpid()) + "/";
  // A directory under our own pid was left by an earlier process that had it.
  Remove();
}

PrivateTempDir::~PrivateTempDir() { Remove(); }

std::string PrivateTempDir::FilePath(const std::string& name) {
  if (base_.empty()) Fail(ENOENT, "");
  if (::mkdir(base_.c_str(), 0700) != 0 && errno != EEXIST) Fail(errno, base_);
  const Descriptor base(::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat status {};
  if (!base.Valid() || ::fstat(base.Get(), &status) != 0) Fail(errno, base_);
  if (!IsUsersOwn(status)) Fail(EACCES, base_);
  const Descriptor programDir = MakePrivateDirectory(base.Get(), kProgramDir, path_);
  MakePrivateDirectory(programDir.Get(), std::to_string(::getpid()).c_str(), path_);
  return path_ + name;
}

void PrivateTempDir::Remove() noexcept {
  if (base_.empty()) return;
  const Descriptor base(::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base.Valid()) return;
  const Descriptor programDir(OpenOwnDirectory(base.Get(), kProgramDir));
  if (!programDir.Valid()) return;
  const pid_t self = ::getpid();
  RemoveCopyDirectory(programDir.Get(), std::to_string(self).c_str());
  // The leftovers of copies that crashed or were killed.
  ForEachEntry(programDir.Get(), [&](const char* entry) {
    const pid_t pid = PidOfName(entry);
    if (pid > 0 && pid != self && !IsRunning(pid)) RemoveCopyDirectory(programDir.Get(), entry);
  });
}

}  // namespace tolvane
