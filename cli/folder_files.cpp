/*
 * Walks a folder depth first and collects its regular files, with the paths it could not read.
 * Enter lists and sorts one folder, then passes each name to Take, which keeps a file or calls
 * Enter again for a folder. Both add to the one result that Found moves out at the end.
 */
#include "folder_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>

namespace tolvane::cli {
namespace {

namespace fs = std::filesystem;

class Lister {
 public:
  explicit Lister(bool follow) : follow_(follow) {}

  void Enter(const std::string& folder) {
    if (!FirstVisit(folder)) return;
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
      names.push_back(entry->path().filename().string());
    }
    if (error) {
      // Names read before the error are dropped, so a folder is taken with its full listing or
      // reported as unlisted.
      found_.unlisted.push_back({folder, error.value()});
      return;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) Take(folder + (folder.ends_with('/') ? "" : "/") + name);
  }

  FolderFiles Found() && { return std::move(found_); }

 private:
  void Take(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      // Gone since the folder was read: nothing to search.
      if (errno != ENOENT) found_.unlisted.push_back({path, errno});
      return;
    }
    if (S_ISLNK(status.st_mode)) {
      // stat overwrites status with the link's target, so the tests below judge the target while
      // path stays the link's.
      if (!follow_ || ::stat(path.c_str(), &status) != 0) return;  // dangling links lead nowhere
    }
    if (S_ISREG(status.st_mode)) {
      found_.files.push_back(path);
    } else if (S_ISDIR(status.st_mode)) {
      Enter(path);
    }
  }

  /// Whether folder was not entered before, through any name.
  bool FirstVisit(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return true;  // the listing reports why
    // Device and inode together identify a folder whatever path led to it; insert reports false
    // the second time.
    return entered_.insert({status.st_dev, status.st_ino}).second;
  }

  const bool follow_;
  FolderFiles found_;
  std::set<std::pair<dev_t, ino_t>> entered_;
};

}  // namespace

FolderFiles FilesBelow(const std::string& folder, bool follow) {
  Lister lister(follow);
  lister.Enter(folder);
  return std::move(lister).Found();
}

}  // namespace tolvane::cli
