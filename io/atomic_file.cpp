#include "atomic_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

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

/// The most bytes a name in a directory may have (NAME_MAX of the file
/// systems in use).
constexpr std::size_t kMostNameBytes = 255;

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

AtomicFile::AtomicFile(const Destination& dest, const CheckedFile& source, Overwrite overwrite)
    : folder_(dest.InFolder()),
      destName_(dest.Name()),
      shown_(dest.Shown()),
      overwrite_(overwrite) {
  if (dest.IsStandardOutput()) {
    OpenStandardOutput(source);
  } else if (folder_ != nullptr) {
    OpenInFolder(*folder_, source);
  } else {
    OpenPath(source);
  }
}

void AtomicFile::OpenPath(const CheckedFile& source) {
  const auto [directory, base] = SplitPath(destName_);
  mode_t mode = 0666 & ~CurrentUmask();
  if (overwrite_ == Overwrite::No) {
    // Any name counts, a dangling link or a FIFO too; nothing is opened.
    struct stat status {};
    if (sys::Active().lstat(destName_.c_str(), &status) == 0) throw ExistsError({destName_});
  } else if (file_.OpenExistingForWriting(destName_)) {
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

void AtomicFile::OpenInFolder(const Folder& folder, const CheckedFile& source) {
  mode_t mode = 0666 & ~CurrentUmask();
  // Looked at, never opened: opening a FIFO or a device may wait or act,
  // and a link may lead anywhere.
  if (const std::optional<struct stat> there = folder.Entry(destName_)) {
    if (overwrite_ == Overwrite::No) throw ExistsError({shown_});
    if (S_ISDIR(there->st_mode)) throw IoErrorForErrno(EISDIR, shown_);
    if (S_ISREG(there->st_mode)) {
      const struct stat from = source.Status();
      if (there->st_dev == from.st_dev && there->st_ino == from.st_ino) throw SameFileError();
      mode = there->st_mode & 07777;
    }
  }
  CreateTemporary({}, destName_, mode);
}

void AtomicFile::OpenStandardOutput(const CheckedFile& source) {
  file_.OpenStandardOutput();
  if (file_.IsSameFileAs(source)) {
    file_.CloseQuietly();
    throw SameFileError();
  }
}

void AtomicFile::CreateTemporary(const std::string& directory, const std::string& base,
                                 mode_t mode) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // The name starts with a dot so that the half-written file stays out of
  // ordinary listings; a taken name (another writer's) is simply skipped.
  // Of a long name only as much is kept as lets the temporary one fit the
  // 255 bytes of a name.
  constexpr std::size_t kSuffix = 8;
  constexpr std::size_t kAdded = 1 + 1 + kSuffix + std::string_view(".part").size();
  const std::string kept = base.substr(0, kMostNameBytes - kAdded);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(kSuffix, ' ');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    std::string name = "." + kept + "." + suffix + ".part";
    if (folder_ != nullptr ? file_.CreateNewIn(*folder_, name, mode)
                           : file_.CreateNew(directory + "/" + name, mode)) {
      tempName_ = folder_ != nullptr ? std::move(name) : directory + "/" + name;
      return;
    }
  }
  throw IoErrorForErrno(EEXIST, folder_ != nullptr ? folder_->Path() : directory);
}

int AtomicFile::Rename() const {
  if (folder_ != nullptr) {
    const int dir = folder_->Descriptor();
    const auto rename =
        overwrite_ == Overwrite::Yes ? sys::Active().renameat : sys::Active().renameatNoReplace;
    return rename(dir, tempName_.c_str(), dir, destName_.c_str());
  }
  const auto rename =
      overwrite_ == Overwrite::Yes ? sys::Active().rename : sys::Active().renameNoReplace;
  return rename(tempName_.c_str(), destName_.c_str());
}

void AtomicFile::RemoveTemporary() const noexcept {
  if (folder_ != nullptr) {
    sys::Active().unlinkat(folder_->Descriptor(), tempName_.c_str(), 0);
  } else {
    sys::Active().unlink(tempName_.c_str());
  }
}

AtomicFile::~AtomicFile() {
  file_.CloseQuietly();
  if (!committed_ && !tempName_.empty()) RemoveTemporary();
}

void AtomicFile::Commit() {
  if (tempName_.empty()) {
    file_.Close();
    committed_ = true;
    return;
  }
  if (overwrite_ == Overwrite::Yes) file_.Sync();
  file_.Close();
  if (Rename() != 0) {
    if (errno == EEXIST) throw ExistsError({shown_});
    throw IoErrorForErrno(errno, shown_);
  }
  committed_ = true;
}

}  // namespace tolvane
