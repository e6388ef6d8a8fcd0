// The steps that both search methods share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "find_sink.h"
#include "scan_state.h"
#include "search_observer.h"

namespace tolvane {

/// Opens fileName as SourceFile, tells sink its size (where the sink may
/// refuse it), runs walk(size), closes the file and ends the sink. On any
/// error SourceFile is closed; a failed allocation is OutOfMemoryError.
void SearchFile(ScanState& state, const std::string& fileName, FindSink& sink,
                const std::function<void(std::int64_t size)>& walk);

/// Whether a find whose last byte lies just before findEnd is still inside
/// the file as it is now. The searches read ahead; a file cut meanwhile must
/// not yield finds from bytes it no longer has, so each find asks first.
bool StillInFile(const CheckedFile& file, std::int64_t findEnd);

/// The alternate method's walk over the open SourceFile, each chunk's body
/// skipped by its length field read as length says.
void WalkAlternate(ScanState& state, SearchObserver& observer, FindSink& sink, LengthField length);

}  // namespace tolvane
