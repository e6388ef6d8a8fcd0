// scan and extract with --unlimited: the search engine without the table,
// for files and block devices of any size and any number of finds.
#pragma once

#include <ostream>

#include "options.h"
#include "scan/find_sink.h"
#include "scan/scan_state.h"

namespace tolvane::cli {

/// Searches FILE into sink without the table, the progress on the console.
/// A signal ends the search early with state.StopRequested set.
void SearchUnlimited(const Options& options, ScanState& state, FindSink& sink);

/// Searches FILE and writes each find to out as it is found (a text line,
/// or with --jsonl a JSON object), then a closing line with the count (and
/// with --jsonl the outcome). Memory use does not grow with the finds.
/// Errors and status as RunScan; the finds written before stay written.
int RunUnlimitedScan(const Options& options, std::ostream& out, std::ostream& err);

/// Searches FILE up to find NUMBER, which may lie anywhere in it, and
/// copies that chunk to DEST as RunExtract does. NUMBER past the last find
/// is a UsageError; a signal raises Interrupted.
int RunUnlimitedExtract(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace tolvane::cli
