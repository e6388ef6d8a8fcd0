// Where Play keeps its copy "temp.wav": a directory of this running copy
// alone, inside a per-user directory that no other user can write to. Never
// the program's own directory, which an installed program cannot write, which
// two running copies would share, and where a "temp.wav" may be the user's
// own file or a planted link.
//
// Layout: BASE/tolvane/PID/, BASE being $XDG_RUNTIME_DIR when it is a
// directory of this user that no one else may write to, else the user's
// cache directory ($XDG_CACHE_HOME, else ~/.cache, created 0700 when
// missing). "tolvane" and PID are made mode 0700 and opened without following
// a symlink; one owned by another user is refused. Plain POSIX, no Qt.
#pragma once

#include <string>

namespace tolvane {

class PrivateTempDir {
 public:
  /// Chooses BASE from the environment as it is now and removes what copies
  /// that are no longer running left behind (their PID directories); creates
  /// nothing and never fails.
  PrivateTempDir();
  /// Remove().
  ~PrivateTempDir();
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;

  /// BASE/tolvane/PID/name, the directories created first where missing.
  /// IoError (codes of checked_file.h; 5 for a directory of another user or a
  /// symlink in the way) when they cannot be had safely.
  std::string FilePath(const std::string& name);

  /// Deletes this copy's directory with the files in it (a directory inside
  /// it is left alone, and then the directory too), and the leftovers of
  /// copies that are no longer running. Silent: whatever cannot be deleted stays.
  void Remove() noexcept;

  /// BASE/tolvane/PID/, whether or not it exists.
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string base_;
  std::string path_;
};

}  // namespace tolvane
