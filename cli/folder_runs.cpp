#include "folder_runs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>

#include "base/explain.h"
#include "commands.h"
#include "engine/helper_threads.h"
#include "io/folder_walk.h"
#include "ordered_runs.h"
#include "progress_line.h"
#include "run_memory.h"

namespace tolvane::cli {

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void RequireFile(const Options& options) {
  if (options.follow || options.jobs != 0) {
    throw UsageError("--follow and --jobs go with a folder as FILE");
  }
}

namespace {

std::string WithSlash(const std::string& path) { return path.ends_with('/') ? path : path + "/"; }

// What the jobs of a folder search may hold at once: with the program's own
// few MiB, a run stays below 128 MiB whatever --jobs is.
constexpr std::int64_t kJobsMemory = std::int64_t{96} << 20;
// What one file's search holds besides its decoders: its windows and the
// blocks read ahead for them (about 1 MiB measured for files of 3 MiB, a
// few MiB for large ones).
constexpr std::int64_t kWalkMemory = std::int64_t{8} << 20;

/// What one file's search may hold at once.
std::int64_t JobMemory(const Options& options) {
  const std::optional<DeepLimits> deep = options.Choice().deep;
  return kWalkMemory + (deep ? deep->decoderMemory : 0);
}

}  // namespace

std::string PathBelowFolder(const Options& options) {
  return options.operands[0].substr(WithSlash(options.folder).size());
}

int RunForEachFile(const Options& options, std::ostream& out, std::ostream& err,
                   const FileCommand& command, OnBrokenPipe pipe) {
  const std::string& folder = options.operands[0];
  const FolderWalk walk(folder, options.follow);
  const std::vector<ListedFile>& files = walk.Files();
  int status = 0;
  for (const UnlistedPath& unlisted : walk.Unlisted()) {
    err << "tolvane-cli: " << ShownName(unlisted.path) << ": cannot be read ("
        << std::strerror(unlisted.error) << "); the files below it are not searched\n";
    status = 1;
  }
  // Progress lines of files searched side by side would overwrite one another.
  const ProgressLine::Silenced quiet;
  RunMemory memory(kJobsMemory);
  const std::int64_t jobMemory = JobMemory(options);
  const OrderedTask task = [&](std::size_t index, ScanState& state, std::ostream& fileOut,
                               std::ostream& fileErr) {
    const RunMemory::Hold held = memory.Take(jobMemory);
    const ListedFile& file = files[index];
    // Searched as it was listed, never through what was put in its place.
    state.OpenSource = [&walk, &file] { return walk.Open(file); };
    Options each = options;
    each.folder = folder;
    each.operands[0] = file.path;
    if (each.operands.size() > 1) {
      each.operands[1] = WithSlash(options.operands[1]) + PathBelowFolder(each);
    }
    return command(each, state, fileOut, fileErr);
  };
  const unsigned jobs = options.jobs != 0 ? options.jobs : std::thread::hardware_concurrency();
  // --jobs counts cores: the files' walks use them, and a walk takes a
  // helper thread beside it only where one is left over.
  HelperThreads::SetRunCores(jobs);
  const std::vector<int> statuses = RunInOrder(files.size(), jobs, task, out, err, pipe);
  for (const int each : statuses) status = std::max(status, each == kStoppedStatus ? 0 : each);
  if (statuses.size() < files.size() ||
      std::find(statuses.begin(), statuses.end(), kStoppedStatus) != statuses.end()) {
    return kStoppedStatus;
  }
  return status;
}

}  // namespace tolvane::cli
