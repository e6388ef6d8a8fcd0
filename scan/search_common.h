// The opening and closing steps that both search methods share.
#pragma once

#include <cstdint>
#include <string>

#include "scan_state.h"

namespace tolvane {

/// Opens fileName as SourceFile, refuses a file of 2 GiB or more
/// (OverflowError) and only then starts the table. Returns the size.
std::int64_t BeginSearch(ScanState& state, const std::string& fileName);

/// Closes SourceFile, checked, and applies the end-of-scan cap.
void EndSearch(ScanState& state);

}  // namespace tolvane
