// A private scratch file that disappears with its owner.
#pragma once

#include <string>

namespace tolvane::cli {

class TempFile {
 public:
  /// Creates an empty file only this user may read, named after prefix, in
  /// $TMPDIR (or /tmp). Raises IoError when it cannot be created.
  explicit TempFile(const std::string& prefix);
  /// Deletes the file, whatever has been written to it meanwhile.
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace tolvane::cli
