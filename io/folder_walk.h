// The files below a folder given to search, listed and later opened from
// the descriptors of the folders above them, never by a path that a link
// planted on the way could lead elsewhere: what is searched is the very
// regular file that was listed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "checked_file.h"
#include "folder.h"

namespace tolvane {

/// A path below the folder that could not be listed, and why (an errno).
struct UnlistedPath {
  std::string path;
  int error = 0;
  bool operator==(const UnlistedPath&) const = default;
};

/// A regular file as the walk listed it.
struct ListedFile {
  /// The folder's path as given, then the names below it: for messages.
  std::string path;
  /// The names below the folder, separated by "/".
  std::string below;
  dev_t device = 0;
  ino_t inode = 0;
};

class FolderWalk {
 public:
  /// Lists the regular files below folder at any depth, each folder's
  /// entries in the byte order of their names, a folder's files and folders
  /// taken in that one order: the same list on every run, whatever order
  /// the file system keeps. FIFOs, sockets and devices are passed over
  /// (searching one could hang or read forever), and so are symbolic links
  /// unless follow: then a link to a file counts as that file under the
  /// link's path, and a link to a folder is entered, each folder once
  /// however many links lead to it (a loop ends there). A link at folder
  /// itself is followed: naming it is the user's choice. Raises IoError
  /// when folder cannot be opened.
  FolderWalk(const std::string& folder, bool follow);

  /// The files found, in the order above.
  const std::vector<ListedFile>& Files() const noexcept { return files_; }
  /// The folders below that could not be read, in the same order.
  const std::vector<UnlistedPath>& Unlisted() const noexcept { return unlisted_; }

  /// Opens file for reading from its folder's descriptor, without waiting
  /// (a FIFO put in its place opens at once). Raises ChangedError
  /// (Since::Listing) when what has its name now is not the regular file
  /// listed: a link (followed only with follow, and then its target must
  /// be that file), a FIFO, a device, another file or a link on the way;
  /// IoError when it cannot be opened (code 2 once it is gone). Safe to call
  /// from several threads at once.
  CheckedFile Open(const ListedFile& file) const;

 private:
  class Lister;

  Folder folder_;
  bool follow_;
  std::vector<ListedFile> files_;
  std::vector<UnlistedPath> unlisted_;
};

}  // namespace tolvane
