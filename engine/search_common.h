// The steps that both search methods share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plugin/find_sink.h"
#include "plugin/search_observer.h"
#include "scan_state.h"

namespace tolvane {

/// Opens fileName as SourceFile, tells sink its size (where the sink may
/// refuse it), runs walk(size), closes the file and ends the sink. On any
/// error SourceFile is closed; a failed allocation is OutOfMemoryError.
void SearchFile(ScanState& state, const std::string& fileName, FindSink& sink,
                const std::function<void(std::int64_t size)>& walk);

/// The alternate method's walk over the open SourceFile, measured as size
/// bytes, each chunk's body skipped by its length field read as length says.
void WalkAlternate(ScanState& state, std::int64_t size, SearchObserver& observer, FindSink& sink,
                   LengthField length);

}  // namespace tolvane
