// The two ways of searching a file for embedded RIFF chunks.
#pragma once

#include <string>

#include "plugin/find_sink.h"
#include "plugin/search_observer.h"
#include "scan_state.h"

namespace tolvane {

enum class SearchMethod { Original, Alternate };

/// Finds every RIFF WAVE header ("RIFF", any 4 bytes, "WAVE") at every byte
/// position, overlapping ones included, in ascending offset order. Calls
/// Found() then Pump() at each find; ends early when state.StopRequested is
/// set, seen before each read (the window program offers no Stop for this
/// method, the CLI's signals set it). On return
/// SourceFile is closed and state.Waves holds the first WaveCount (<= 1000)
/// finds. Raises IoError when the file cannot be opened or read, and
/// OverflowError at a 65536th find or for a file of 2 GiB or more (then
/// before the table changes). On any error SourceFile is closed and the
/// finds made so far stay in the table, uncapped.
void SearchOriginal(ScanState& state, const std::string& fileName, SearchObserver& observer);

/// Walks the file byte by byte for any "RIFF" tag and jumps over each found
/// chunk's body (offset + 8 + its signed little-endian length), so chunks
/// inside a found chunk are not found. Pumps after every byte, ends early
/// when state.StopRequested is set, calls Found() after each skip. Errors as
/// SearchOriginal, and besides: IoError 100 when the length field is cut
/// off, 131 when the resume position is negative, OverflowError when it
/// passes 2147483647; the find has been counted and stored each time.
void SearchAlternate(ScanState& state, const std::string& fileName, SearchObserver& observer);

/// Runs the search of the given method into state.Waves.
void Search(SearchMethod method, ScanState& state, const std::string& fileName,
            SearchObserver& observer);

/// The engine under both methods: the same walks, with 64-bit offsets and
/// no limits of their own, delivering every find to sink (which may refuse
/// any of them by raising an error) and its running number to observer.
/// SourceFile and StopRequested of state are used as above; state.Waves is
/// left alone. rules say how length fields are read and whether holes are
/// skipped. Search() is this with a TableSink over state.Waves and
/// kTableRules.
void SearchInto(SearchMethod method, ScanState& state, const std::string& fileName,
                SearchObserver& observer, FindSink& sink, const SearchRules& rules);

/// Raises ChangedError (Since::SearchStart), its text saying by how much,
/// when the file the last search of state walked grew or shrank while it
/// was walked: the finds cannot be trusted to be all there are, nor those
/// near the end to be whole.
void RequireSteadySize(const ScanState& state);

/// Opens fileName as state.SourceFile to read it again after a search of
/// that name (to copy, describe or play a find): raises ChangedError
/// (Since::Search), opening nothing, unless it is still the very file the
/// search left (state.Searched). Without a search of that name before, it
/// is opened as it is.
void ReopenSearched(ScanState& state, const std::string& fileName);

}  // namespace tolvane
