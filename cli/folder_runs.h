// A folder given as FILE: every regular file below it searched by the same
// command, several at once, reported in the files' order as one job would.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "engine/scan_state.h"
#include "interrupt_as_stop.h"
#include "options.h"

namespace tolvane::cli {

/// Whether path names a folder (a link to one given on the command line
/// counts: naming it is the user's choice).
bool IsFolder(const std::string& path);

/// Raises UsageError when options ask for what goes with a folder only
/// (--follow, --jobs): for a command on one file.
void RequireFile(const Options& options);

/// One file's run of a command: the command's options with FILE (and DIR)
/// set to the file's own and folder set, the file's search state (its stop
/// is set when the run is stopped), where its report goes.
using FileCommand = std::function<int(const Options& options, ScanState& state, std::ostream& out,
                                      std::ostream& err)>;

/// For one file's run (Options::folder set): the file's path below the
/// folder, as its DIR operand ends with it.
std::string PathBelowFolder(const Options& options);

/// Runs command on every regular file below the folder options.operands[0]
/// names (FolderWalk; links followed with --follow), --jobs of them at a
/// time, each file's report written in the files' order. A command with a
/// DIR operand gets DIR/<the file's path below the folder> for its own, so
/// that files of one name in two folders never meet. A folder below that
/// cannot be read is reported on err and the others are searched. The
/// files' searches share one memory budget (RunMemory): each waits for what
/// it may need (its windows, and with --deep its decoders' limit), so that a
/// run stays within 128 MiB however many jobs run. Each
/// file's search reads the file the walk listed (ScanState::OpenSource): one
/// put in its place since fails that file's run. Returns
/// 130 when stopped by a signal, else 1 when any file failed, else 0. pipe
/// as for RunInOrder().
int RunForEachFile(const Options& options, std::ostream& out, std::ostream& err,
                   const FileCommand& command, OnBrokenPipe pipe = OnBrokenPipe::End);

}  // namespace tolvane::cli
