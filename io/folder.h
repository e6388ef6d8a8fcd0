// A folder that files are saved into, held open: everything below it is
// made and opened by name from its descriptor, one level at a time, so that
// a link planted anywhere below it never leads a write out of it.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace tolvane {

class Folder {
 public:
  /// The folder path names, made first when missing (as mkdir does, with
  /// the usual permissions; with parents, missing folders above it too).
  /// path is the user's choice: a link at it or on the way to it is
  /// followed. Raises IoError when it cannot be made or opened, code 3 when
  /// something else than a folder has the name.
  static Folder Make(const std::string& path, bool parents = false);
  /// The folder path names, links followed as by Make(); raises IoError
  /// when it cannot be opened (code 3 when it is no folder).
  static Folder Existing(const std::string& path);
  /// The folder path names, links followed as by Make(); nullopt when
  /// there is none or it cannot be opened.
  static std::optional<Folder> Open(const std::string& path);

  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  /// The folder relative names below this one: one name, or several
  /// separated by "/", each opened from the one above without following a
  /// link. A link at any of them (to anything) or anything else than a
  /// folder raises IoError 3, with the path it met it at as Error::Name()
  /// and ELOOP or ENOTDIR as Error::SystemError(); so do an empty name, "."
  /// and "..", which would not lead below.
  Folder OpenBeneath(const std::string& relative) const;
  /// As OpenBeneath(), each folder on the way made when missing.
  Folder CreateBeneath(const std::string& relative) const;

  /// What has name in this folder (a link itself, not what it leads to);
  /// nullopt when nothing has it.
  std::optional<struct stat> Entry(const std::string& name) const;

  /// The open directory, for the system calls relative to it.
  int Descriptor() const noexcept { return fd_; }
  /// The path the folder was reached by, as given: for messages and reports.
  const std::string& Path() const noexcept { return path_; }
  /// The path of its entry name, as Path() shows it.
  std::string PathOf(const std::string& name) const;

 private:
  Folder(int fd, std::string path) noexcept : fd_(fd), path_(std::move(path)) {}
  Folder Beneath(const std::string& relative, bool create) const;
  Folder Child(const std::string& name, bool create) const;

  int fd_ = -1;
  std::string path_;
};

}  // namespace tolvane
