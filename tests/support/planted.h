// What a careless or hostile user leaves at a name that a command is about
// to write: links to FIFOs and devices, FIFOs, links that lead out of the
// folder. For tables of cases in the tests of everything that saves.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tolvane::testing {

struct Planted {
  const char* what;
  /// Makes it at path; whatever it leads to (a FIFO, a file) is made in
  /// aside, which the command must leave as it was.
  void (*make)(const std::string& path, const TempDir& aside);
};

/// A link to a FIFO, a link to a device (/dev/null), a FIFO, a link to a
/// file in aside and a link to nothing.
const std::vector<Planted>& PlantedEntries();

/// What is at path, not followed, in a form to compare: "link to TARGET",
/// "fifo", "character device", "directory", "file: BYTES" or "nothing".
std::string EntryAt(const std::string& path);

/// EntryAt() of every name in dir, sorted by name: "NAME: ENTRY" each.
std::vector<std::string> EntriesIn(const std::string& dir);

}  // namespace tolvane::testing
