// The searches the commands run before they print, copy or play finds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/scan_state.h"
#include "options.h"
#include "plugin/find_sink.h"
#include "plugin/search_observer.h"
#include "save/save_finds.h"

namespace tolvane::cli {

/// Searches FILE with the table, by the method options name. A file that
/// grew or shrank meanwhile raises ChangedError once the table is filled.
void SearchWithTable(const Options& options, ScanState& state, SearchObserver& observer);

/// Searches FILE. A search that failed after storing finds leaves them
/// usable, as in the window program: its error becomes a warning on err.
/// Without finds the error is raised. A signal ends the search early with
/// InterruptAsStop::Requested() set. Returns how many finds the search
/// counted, the table's cut and limits aside.
std::uint64_t SearchForFinds(const Options& options, ScanState& state, std::ostream& err);

/// Searches FILE and returns the NUMBER operand, which must name one of the
/// stored finds (else UsageError). A signal during the search raises
/// Interrupted.
int SearchForChosenFind(const Options& options, ScanState& state, std::ostream& err);

/// Runs search. When it fails after finds (as many as finds() tells) were
/// met, the error becomes a warning on err and the finds so far are used;
/// without finds it is raised.
void SearchUsingFindsSoFar(const Options& options, const std::function<void()>& search,
                           const std::function<std::uint64_t()>& finds, std::ostream& err);

/// Searches FILE without the table up to find number (>= 1, else
/// UsageError) and returns its place: a sound of the formats options name
/// with its span. A search that ends before it raises UsageError naming
/// how many finds there are; a signal during the search, Interrupted.
FindPlace LocateFind(const Options& options, ScanState& state, int number);

/// A find's place as the commands print it: "offset N", or "address A"
/// for a find inside streams.
std::string PlaceText(std::int64_t offset, const StreamLayers& layers);

/// Searches FILE into sink without the table, the progress on the console.
/// A signal ends the search early with state.StopRequested set. A file
/// that grew or shrank meanwhile raises ChangedError once every find is in
/// sink.
void SearchUnlimited(const Options& options, ScanState& state, FindSink& sink);

}  // namespace tolvane::cli
