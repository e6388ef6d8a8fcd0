// The files a folder given as FILE stands for.
#pragma once

#include <string>
#include <vector>

namespace tolvane::cli {

/// A path below the folder that could not be listed, and why (an errno).
struct UnlistedPath {
  std::string path;
  int error = 0;
  bool operator==(const UnlistedPath&) const = default;
};

struct FolderFiles {
  /// Every regular file below the folder at any depth, each folder's
  /// entries in the byte order of their names, a folder's files and
  /// folders taken in that one order: the same list on every run,
  /// whatever order the file system keeps.
  std::vector<std::string> files;
  /// The folders that could not be read, in the same order.
  std::vector<UnlistedPath> unlisted;
};

/// Lists the regular files below folder. FIFOs, sockets and devices are
/// passed over (searching one could hang or read forever), and so are
/// symbolic links unless follow: then a link to a file counts as that file
/// under the link's path, and a link to a folder is entered, each folder
/// once however many links lead to it (a loop ends there).
FolderFiles FilesBelow(const std::string& folder, bool follow);

}  // namespace tolvane::cli
