// The CLI's commands. Each returns the exit status; a tolvane::Error that it
// does not report itself reaches main().
#pragma once

#include <ostream>

#include "options.h"

namespace tolvane::cli {

/// Searches and prints the table (text or JSON), also when the search fails
/// (then with the error, and status 1).
int RunScan(const Options& options, std::ostream& out, std::ostream& err);

/// Searches, then copies the chosen find to DEST.
int RunExtract(const Options& options, std::ostream& out);

}  // namespace tolvane::cli
