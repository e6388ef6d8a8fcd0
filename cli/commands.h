// The CLI's commands, one module each, run by the forms of the declaration
// (command_table.cpp). Each returns the exit status; a tolvane::Error,
// Interrupted, NotAFileError or UsageError that it does not report itself
// reaches RunCommandLine().
#pragma once

#include <ostream>

#include "base/explain.h"
#include "options.h"

namespace tolvane::cli {

/// Exit status of a command stopped by SIGINT, SIGTERM or SIGHUP.
inline constexpr int kStoppedStatus = 130;

/// scan: searches and prints the table (text or JSON), also when the search
/// fails (then with the error, and status 1) or is stopped by a signal (then
/// with the finds so far, and status 130).
int RunScan(const Options& options, std::ostream& out, std::ostream& err);

/// scan --unlimited: searches FILE and writes each find to out as it is found
/// (a text line, or with --jsonl a JSON object), then a closing line with the
/// count (and with --jsonl the outcome). Memory use does not grow with the
/// finds. Errors and status as RunScan; the finds written before stay written.
int RunUnlimitedScan(const Options& options, std::ostream& out, std::ostream& err);

/// extract FILE NUMBER DEST: searches, then copies the chosen find to DEST.
/// After a search that ended with an error the finds it stored may be
/// chosen; the error is a warning. With --unlimited it searches up to find
/// NUMBER, which may lie anywhere in the file.
int RunExtract(const Options& options, std::ostream& out, std::ostream& err);

/// extract --all | --numbers: searches, with the table or (--unlimited)
/// without it, then copies every find (--all) or the chosen ones
/// (--numbers) into DIR, and reports each file: on out, or as one JSON
/// object with --json (docs/extract-all-output.schema.json); failures on err
/// as well. Like RunExtract it uses the finds of a search that failed after
/// storing some. Status 1 when anything failed, 130 when a signal stopped it
/// (the file under way removed, finished ones kept).
int RunExtractAll(const Options& options, std::ostream& out, std::ostream& err);

/// play: searches, copies the chosen find to a private temporary file, and
/// plays it to its end or until Ctrl-C. A find that cannot be played, or a
/// missing audio device, raises MediaError. The temporary file is gone on
/// return.
int RunPlay(const Options& options, std::ostream& out, std::ostream& err);

/// status, unless what was printed on out could not be written: then 1.
int Flushed(std::ostream& out, std::ostream& err, int status);

/// The files named on the command line, for explaining an error.
CommandFiles FilesOf(const Options& options);

}  // namespace tolvane::cli
