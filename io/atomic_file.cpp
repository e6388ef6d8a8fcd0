#include "atomic_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>

#include "base/errors.h"
#include "sys_calls.h"

namespace tolvane {
namespace {

/// dirname and basename of a path as given ("." for a bare name).
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

/// Names in /dev and /proc stand for devices and open descriptors
/// (/dev/stdout may lead to a regular file the shell opened): they are
/// written as they are, and no temporary file is ever made there.
bool IsSystemDirectory(const std::string& directory) {
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(directory.c_str(), nullptr),
                                                        &::free);
  if (!real) return false;
  const std::string path = real.get();
  for (const std::string root : {"/dev", "/proc"}) {
    if (path == root || path.starts_with(root + "/")) return true;
  }
  return false;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& destName, const CheckedFile& source, Overwrite overwrite)
    : destName_(destName), overwrite_(overwrite) {
  const auto [directory, base] = SplitPath(destName);
  mode_t mode = 0666 & ~CurrentUmask();
  if (overwrite_ == Overwrite::No) {
    // Any name counts, a dangling link or a FIFO too; nothing is opened.
    struct stat status {};
    if (sys::Active().lstat(destName.c_str(), &status) == 0) throw ExistsError({destName});
  } else if (file_.OpenExistingForWriting(destName)) {
    if (file_.IsSameFileAs(source)) {
      file_.CloseQuietly();
      throw SameFileError();
    }
    const struct stat status = file_.Status();
    if (!S_ISREG(status.st_mode) || IsSystemDirectory(directory)) {
      if (S_ISREG(status.st_mode)) file_.Truncate(0);
      return;
    }
    mode = status.st_mode & 07777;
    // Only the check needed the old file open; it is replaced, not written.
    file_.Close();
  }
  CreateTemporary(directory, base, mode);
}

void AtomicFile::CreateTemporary(const std::string& directory, const std::string& base,
                                 mode_t mode) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // The name starts with a dot so that the half-written file stays out of
  // ordinary listings; a taken name (another writer's) is simply skipped.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(8, ' ');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    std::string name = directory + "/." + base + "." + suffix + ".part";
    if (file_.CreateNew(name, mode)) {
      tempName_ = std::move(name);
      return;
    }
  }
  throw IoError(IoCodeForErrno(EEXIST, directory));
}

AtomicFile::~AtomicFile() {
  file_.CloseQuietly();
  if (!committed_ && !tempName_.empty()) sys::Active().unlink(tempName_.c_str());
}

void AtomicFile::Commit() {
  if (tempName_.empty()) {
    file_.Close();
    committed_ = true;
    return;
  }
  if (overwrite_ == Overwrite::Yes) file_.Sync();
  file_.Close();
  const auto rename =
      overwrite_ == Overwrite::Yes ? sys::Active().rename : sys::Active().renameNoReplace;
  if (rename(tempName_.c_str(), destName_.c_str()) != 0) {
    if (errno == EEXIST) throw ExistsError({destName_});
    throw IoError(IoCodeForErrno(errno, destName_));
  }
  committed_ = true;
}

}  // namespace tolvane
