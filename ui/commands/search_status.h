// The Finds window's status line: what the last search did, in words that
// say when the list is not the whole story.
#pragma once

#include <QString>
#include <cstdint>

#include "engine/search.h"
#include "listed_finds.h"

namespace tolvane {

/// What is known of the last search when it has ended.
struct SearchFacts {
  /// The searched file; empty when there is no search to speak of (none
  /// yet, or File > Close).
  QString file;
  SearchMethod method = SearchMethod::Original;
  SearchScope scope;
  /// The finds the search met, those beyond the table too.
  std::uint64_t found = 0;
  /// The finds listed.
  int listed = 0;
  bool stopped = false;
  /// Whether the search ended before it searched anything (the file could
  /// not be opened, or was too large); the error box said why.
  bool refused = false;
  /// The file's size in bytes; -1 when it cannot be had.
  std::int64_t fileSize = -1;
  /// The file's size when the search began and when it ended
  /// (ScanState::SizeAtStart, SizeAtEnd): they differ for a file that grew
  /// or shrank while it was searched.
  std::int64_t sizeAtStart = 0;
  std::int64_t sizeAtEnd = 0;
};

/// "game.pak — original search: 1000 listed of 1100 found", with
/// "stopped — the list is partial" after a stop, "the file shrank from 9 to
/// 5 bytes during the search — the list may be partial" for a file that
/// changed size meanwhile, and for a file the table's
/// search refuses, its size and the bound; "" without a search. The engine's
/// searches say so: "original search without limits", "original search for
/// all sound formats", "... inside compressed data".
QString SearchStatus(const SearchFacts& facts);

/// Whether a search without the table's limits would list finds this one
/// left out: the table cut the list, or refused a file of 2 GiB or more.
bool WiderSearchHelps(const SearchFacts& facts);

}  // namespace tolvane
