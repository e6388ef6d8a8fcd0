/*
 * Plants awkward filesystem entries at a path from a fixed table, and turns whatever a path holds
 * into text that a test can compare before and after a command. The table's makers go through Link
 * and Fifo, which throw when the system call fails, so a case does not run without its entry.
 * EntriesIn lists a folder and describes each name in it through EntryAt.
 */
#include "support/planted.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace tolvane::testing {
namespace {

void Link(const std::string& target, const std::string& path) {
  if (::symlink(target.c_str(), path.c_str()) != 0) throw std::runtime_error("symlink " + path);
}

void Fifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path);
}

}  // namespace

const std::vector<Planted>& PlantedEntries() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. The
  // makers capture nothing, which is what lets a lambda become the plain function pointer in
  // Planted.
  static const std::vector<Planted> entries{
      {"a link to a FIFO",
       [](const std::string& path, const TempDir& aside) {
         // The FIFO itself goes into aside, so path holds just the link and a write that follows
         // it shows up in aside.
         Fifo(aside.Path("fifo"));
         Link(aside.Path("fifo"), path);
       }},
      {"a link to a device",
       [](const std::string& path, const TempDir&) { Link("/dev/null", path); }},
      {"a FIFO", [](const std::string& path, const TempDir&) { Fifo(path); }},
      {"a link to a file elsewhere",
       [](const std::string& path, const TempDir& aside) {
         Link(aside.Write("victim", Bytes("the user's file")), path);
       }},
      {"a link to nothing",
       [](const std::string& path, const TempDir& aside) { Link(aside.Path("missing"), path); }},
  };
  return entries;
}

std::string EntryAt(const std::string& path) {
  struct stat status {};
  // lstat looks at the link rather than its target, so a link to a missing file is still told as a
  // link.
  if (::lstat(path.c_str(), &status) != 0) return "nothing";
  if (S_ISLNK(status.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
  if (S_ISFIFO(status.st_mode)) return "fifo";
  if (S_ISCHR(status.st_mode)) return "character device";
  if (S_ISDIR(status.st_mode)) return "directory";
  // A FIFO must have returned before this read, since opening one for reading blocks until a
  // writer comes.
  const auto bytes = ReadAll(path);
  return "file: " + std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> EntriesIn(const std::string& dir) {
  std::vector<std::string> entries;
  for (const std::string& name : Listing(dir))
    entries.push_back(name + ": " + EntryAt(dir + "/" + name));
  return entries;
}

}  // namespace tolvane::testing
