// The steps that both search methods share.
#pragma once

#include <cstdint>
#include <string>

#include "scan_state.h"

namespace tolvane {

/// Opens fileName as SourceFile, refuses a file of 2 GiB or more
/// (OverflowError) and only then starts the table. Returns the size.
std::int64_t BeginSearch(ScanState& state, const std::string& fileName);

/// Whether a find whose last byte lies just before findEnd is still inside
/// the file as it is now. The searches read ahead; a file cut meanwhile must
/// not yield finds from bytes it no longer has, so each find asks first.
bool StillInFile(const CheckedFile& file, std::int64_t findEnd);

/// A find's offset as the table's signed 32-bit entries hold it; a file that
/// grew past 2 GiB during the search raises OverflowError instead of
/// storing a wrapped offset.
std::int32_t TableOffset(std::int64_t offset);

/// Closes SourceFile, checked, and applies the end-of-scan cap.
void EndSearch(ScanState& state);

}  // namespace tolvane
