/*
 * Owns one descriptor at a time and turns failed system calls into exceptions, with numbered codes
 * for conditions that have no errno. The opening methods first drop whatever was held and record
 * the path, so that a failure can already name it, and then put the new descriptor into fd_, where
 * -1 means closed. Reads pass their position to pread, while writes go on from the descriptor's
 * own offset; CopyFrom() joins the two, so it leaves the source's offset alone.
 */
#include "checked_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "base/errors.h"
#include "sys_calls.h"

namespace tolvane {
namespace {

constexpr std::size_t kCopyBlock = 1 << 20;
// O_NONBLOCK keeps a FIFO without a writer from blocking the open.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

}  // namespace

CheckedFile::~CheckedFile() { CloseQuietly(); }

// The moved-from object is left at -1, so its destructor closes nothing and the descriptor keeps a
// single owner.
CheckedFile::CheckedFile(CheckedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

CheckedFile& CheckedFile::operator=(CheckedFile&& other) noexcept {
  // Without this test a self-assignment would close the very descriptor it is meant to keep.
  if (this != &other) {
    CloseQuietly();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

// The error is a parameter because cleanup before the throw, such as a close, may overwrite errno.
void CheckedFile::Fail(int error) const { throw IoErrorForErrno(error, path_); }

void CheckedFile::RequireOpen() const {
  if (fd_ < 0) throw IoError(103);
}

// Change time also moves when only metadata changes, for example on a chmod, so such a file counts
// as changed too.
FileIdentity FileIdentity::Of(const struct stat& status) noexcept {
  return {status.st_dev, status.st_ino, status.st_size, status.st_ctim.tv_sec,
          status.st_ctim.tv_nsec};
}

void CheckedFile::OpenExisting(const std::string& path) {
  CloseQuietly();
  path_ = path;
  if (path.empty()) throw IoError(3);
  AdoptForReading(sys::Active().open(path.c_str(), kReadFlags, 0), path);
}

bool CheckedFile::OpenExistingIn(int folder, const std::string& name, bool followLinks,
                                 const std::string& shownPath) {
  CloseQuietly();
  path_ = shownPath;
  const int flags = kReadFlags | (followLinks ? 0 : O_NOFOLLOW);
  const int fd = sys::Active().openat(folder, name.c_str(), flags, 0);
  // With O_NOFOLLOW a link as last component fails with ELOOP. When links are followed, ELOOP is
  // an ordinary error and AdoptForReading() raises it.
  if (fd < 0 && errno == ELOOP && !followLinks) return false;
  AdoptForReading(fd, shownPath);
  return true;
}

void CheckedFile::OpenUnchanged(const std::string& path, const FileIdentity& searched) {
  OpenExisting(path);
  // The identity comes from the descriptor just opened, so the file compared is the one later
  // reads use, even if the path is replaced afterwards.
  if (Identity() != searched) {
    CloseQuietly();
    throw ChangedError(ChangedError::Since::Search);
  }
}

// Accepts a failed open's negative result as well, so callers must make no call in between that
// could change errno.
void CheckedFile::AdoptForReading(int fd, const std::string& path) {
  if (fd < 0) Fail(errno);
  Adopt(fd, path);
  struct stat status {};
  if (sys::Active().fstat(fd_, &status) != 0) {
    const int error = errno;
    CloseQuietly();
    Fail(error);
  }
  // Opening a directory read-only succeeds on Linux, so it has to be refused here.
  if (S_ISDIR(status.st_mode)) {
    CloseQuietly();
    throw IoError(5);
  }
}

void CheckedFile::Adopt(int fd, const std::string& path) noexcept {
  CloseQuietly();
  fd_ = fd;
  path_ = path;
}

bool CheckedFile::OpenExistingForWriting(const std::string& path) {
  CloseQuietly();
  path_ = path;
  if (path.empty()) throw IoError(3);
  // There is no O_TRUNC: the caller may still find that this is its own source file. O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  const int fd = sys::Active().open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    Fail(errno);
  }
  Adopt(fd, path);
  // Non-blocking only for the open: a reader that is slower than the copy
  // makes a write wait, never fail.
  const int flags = sys::Active().fcntl(fd_, F_GETFL, 0);
  if (flags < 0 || sys::Active().fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    const int error = errno;
    CloseQuietly();
    Fail(error);
  }
  return true;
}

bool CheckedFile::CreateNew(const std::string& path, mode_t mode) {
  CloseQuietly();
  path_ = path;
  const int fd =
      sys::Active().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    Fail(errno);
  }
  // The umask has already cut the mode given to open: 0666 under umask 022 creates 0644, and this
  // restores 0666.
  if (sys::Active().fchmod(fd, mode) != 0) {
    const int error = errno;
    sys::Active().close(fd);
    // The caller gets an exception and never learns that the name was created, so the new file
    // must be removed here.
    sys::Active().unlink(path.c_str());
    Fail(error);
  }
  Adopt(fd, path);
  return true;
}

void CheckedFile::CreateUnnamedIn(const std::string& directory) {
  CloseQuietly();
  path_ = directory;
  const int fd = sys::Active().open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) Fail(errno);
  fd_ = fd;
}

bool CheckedFile::CreateNewIn(const Folder& folder, const std::string& name, mode_t mode) {
  CloseQuietly();
  path_ = folder.PathOf(name);
  const int fd = sys::Active().openat(folder.Descriptor(), name.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    Fail(errno);
  }
  if (sys::Active().fchmod(fd, mode) != 0) {
    const int error = errno;
    sys::Active().close(fd);
    sys::Active().unlinkat(folder.Descriptor(), name.c_str(), 0);
    Fail(error);
  }
  Adopt(fd, path_);
  return true;
}

void CheckedFile::OpenStandardOutput() {
  CloseQuietly();
  path_.assign(1, '-');  // how a command line names it
  // A duplicate lets Close() end this handle while the program's own standard output stays open.
  const int fd = sys::Active().fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) Fail(errno);
  fd_ = fd;
}

void CheckedFile::Truncate(std::int64_t length) {
  RequireOpen();
  if (sys::Active().ftruncate(fd_, length) != 0) Fail(errno);
}

void CheckedFile::Sync() {
  RequireOpen();
  if (sys::Active().fsync(fd_) != 0) Fail(errno);
}

struct stat CheckedFile::Status() const {
  RequireOpen();
  struct stat status {};
  if (sys::Active().fstat(fd_, &status) != 0) Fail(errno);
  return status;
}

std::int64_t CheckedFile::SizeOf(const struct stat& status) const {
  if (S_ISREG(status.st_mode)) return status.st_size;
  if (S_ISBLK(status.st_mode)) {
    // Reads are positioned, but a device being written goes on from its
    // offset: it is put back.
    const off_t at = sys::Active().lseek(fd_, 0, SEEK_CUR);
    // A failed first seek is carried on as -1, so one test below covers it and errno is still that
    // of the failing call.
    const off_t end = at < 0 ? -1 : sys::Active().lseek(fd_, 0, SEEK_END);
    if (end < 0 || sys::Active().lseek(fd_, at, SEEK_SET) < 0) Fail(errno);
    return end;
  }
  return 0;
}

std::int64_t CheckedFile::SkipHole(std::int64_t pos, std::int64_t atLeast) const {
  RequireOpen();
  off_t data = sys::Active().lseek(fd_, pos, SEEK_DATA);
  // ENXIO means no data follows pos, so the hole runs to the end of the file.
  if (data < 0 && errno == ENXIO) data = sys::Active().lseek(fd_, 0, SEEK_END);
  // With pos 4096 and atLeast 65536, data at 8192 is below 69632 and gives 4096 back, while data
  // at 1048576 is returned. A failed seek leaves -1, which also gives pos.
  return data >= pos + atLeast ? data : pos;
}

std::int64_t CheckedFile::HoleFrom(std::int64_t pos) const {
  RequireOpen();
  const off_t hole = sys::Active().lseek(fd_, pos, SEEK_HOLE);
  return hole >= pos ? hole : pos;
}

std::size_t CheckedFile::ReadSomeAt(void* buffer, std::size_t count, std::int64_t pos) const {
  RequireOpen();
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  // pread may return less than asked before the end, so only a result of 0 ends the loop early.
  while (done < count) {
    const ssize_t got = sys::Active().pread(fd_, bytes + done, count - done,
                                            static_cast<off_t>(pos) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void CheckedFile::ReadExactAt(void* buffer, std::size_t count, std::int64_t pos) const {
  if (ReadSomeAt(buffer, count, pos) != count) throw IoError(100);
}

void CheckedFile::WriteExact(const void* buffer, std::size_t count) {
  RequireOpen();
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = sys::Active().write(fd_, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    // A write that makes no progress would otherwise repeat forever.
    if (put == 0) throw IoError(101);
    done += static_cast<std::size_t>(put);
  }
}

void CheckedFile::CopyFrom(const CheckedFile& source, std::int64_t sourcePos, std::int64_t count,
                           const std::atomic<bool>* stop) {
  RequireOpen();
  source.RequireOpen();
  if (count <= 0) return;
  // One bounded buffer: measured faster here than copy_file_range, which
  // copies page by page when the chunk does not start on a page boundary.
  off_t from = sourcePos;
  std::int64_t left = count;
  const auto block = static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyBlock));
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(block);
  while (left > 0) {
    if (stop != nullptr && *stop) throw Interrupted();
    // A count of 2.5 MiB goes in steps of 1 MiB, 1 MiB and 0.5 MiB; a short read just leaves more
    // for the next round.
    const auto step = static_cast<std::size_t>(std::min<std::int64_t>(left, block));
    const ssize_t got = sys::Active().pread(source.fd_, buffer.get(), step, from);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Raised through source, so that the error names the file that could not be read; write
      // errors name this one.
      source.Fail(errno);
    }
    if (got == 0) throw IoError(100);
    WriteExact(buffer.get(), static_cast<std::size_t>(got));
    from += got;
    left -= got;
  }
}

bool CheckedFile::IsSameFileAs(const CheckedFile& other) const {
  const struct stat mine = Status();
  const struct stat theirs = other.Status();
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

void CheckedFile::Close() {
  RequireOpen();
  // fd_ is cleared before the close, since Linux releases the number even when close reports an
  // error. A second close could hit an unrelated file that has since been given it.
  const int fd = std::exchange(fd_, -1);
  if (sys::Active().close(fd) != 0 && errno != EINTR) Fail(errno);
}

void CheckedFile::CloseQuietly() noexcept {
  if (fd_ >= 0) sys::Active().close(std::exchange(fd_, -1));
}

}  // namespace tolvane
