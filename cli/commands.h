// The CLI's commands. Each returns the exit status; a tolvane::Error,
// Interrupted or NotAFileError that it does not report itself reaches main().
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "explain.h"
#include "options.h"
#include "scan/scan_state.h"

namespace tolvane::cli {

/// Exit status of a command stopped by SIGINT, SIGTERM or SIGHUP.
inline constexpr int kStoppedStatus = 130;

/// Searches and prints the table (text or JSON), also when the search fails
/// (then with the error, and status 1) or is stopped by a signal (then with
/// the finds so far, and status 130).
int RunScan(const Options& options, std::ostream& out, std::ostream& err);

/// Searches, then copies the chosen find to DEST. After a search that ended
/// with an error the finds it stored may be chosen; the error is a warning.
int RunExtract(const Options& options, std::ostream& out, std::ostream& err);

/// Searches, with the table or (--unlimited) without it, then copies every
/// find (--all) or the chosen ones (--numbers) into DIR, and reports each
/// file: on out, or as one JSON object with --json
/// (docs/extract-all-output.schema.json); failures on err as well.
/// Like RunExtract it uses the finds of a search that failed after storing
/// some. Status 1 when anything failed, 130 when a signal stopped it (the
/// file under way removed, finished ones kept).
int RunExtractAll(const Options& options, std::ostream& out, std::ostream& err);

/// Searches, copies the chosen find to a private temporary file, and plays
/// it to its end or until Ctrl-C. A find that cannot be played, or a missing
/// audio device, raises MediaError. The temporary file is gone on return.
int RunPlay(const Options& options, std::ostream& out, std::ostream& err);

/// Searches FILE. A search that failed after storing finds leaves them
/// usable, as in the window program: its error becomes a warning on err.
/// Without finds the error is raised. A signal ends the search early with
/// InterruptAsStop::Requested() set. Returns how many finds the search
/// counted, the table's cut and limits aside.
std::uint64_t SearchForFinds(const Options& options, ScanState& state, std::ostream& err);

/// Runs search. When it fails after finds (as many as finds() tells) were
/// met, the error becomes a warning on err and the finds so far are used;
/// without finds it is raised.
void SearchUsingFindsSoFar(const Options& options, const std::function<void()>& search,
                           const std::function<std::uint64_t()>& finds, std::ostream& err);

/// status, unless what was printed on out could not be written: then 1.
int Flushed(std::ostream& out, std::ostream& err, int status);

/// The files named on the command line, for explaining an error.
CommandFiles FilesOf(const Options& options);

}  // namespace tolvane::cli
