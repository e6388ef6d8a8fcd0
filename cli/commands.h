// The CLI's commands. Each returns the exit status; a tolvane::Error that it
// does not report itself reaches main().
#pragma once

#include <ostream>

#include "options.h"

namespace tolvane::cli {

/// Searches and prints the table (text or JSON), also when the search fails
/// (then with the error, and status 1).
int RunScan(const Options& options, std::ostream& out, std::ostream& err);

/// Runs the chosen search with Ctrl-C as the stop request.
void RunSearch(const Options& options, ScanState& state, const std::string& file);

/// Searches, then copies the chosen find to DEST.
int RunExtract(const Options& options, std::ostream& out);

/// Searches, then copies every find (--all) or the chosen ones (--numbers)
/// into DIR, and reports each file: on out, or as one JSON object with
/// --json; failures on err as well. Status 1 when anything failed, 130 when
/// a signal stopped it (the file under way removed, finished ones kept).
int RunExtractAll(const Options& options, std::ostream& out, std::ostream& err);

/// Searches, copies the chosen find to a private temporary file, and plays
/// it to its end or until Ctrl-C. A find that cannot be played, or a missing
/// audio device, raises MediaError. The temporary file is gone on return.
int RunPlay(const Options& options, std::ostream& out);

}  // namespace tolvane::cli
