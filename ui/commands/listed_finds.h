// What the main window lists: the found-wave table's finds after a classic
// search, or every find the 64-bit engine delivered after a search without
// limits or of every sound format. Play, Save, Save all and the Finds window
// reach the finds only through here, by their numbers in the list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/wave_table.h"
#include "catalog/search_plugins.h"
#include "engine/scan_state.h"
#include "plugin/find_sink.h"
#include "save/save_finds.h"

namespace tolvane {

/// How File > Open searches.
struct SearchScope {
  /// The found-wave table's search, as File > Open has always searched;
  /// else the 64-bit engine's: no cut at 1000 finds, no bound at 2 GiB.
  bool table = true;
  /// Sounds of every format rather than waves (the engine's).
  bool allFormats = false;
  /// Inside compressed data too (the engine's).
  bool compressed = false;

  /// What the engine's search looks for.
  SearchChoice Choice() const;
};

class ListedFinds {
 public:
  /// The table lists until the first engine search.
  explicit ListedFinds(const WaveTable& waves);
  ~ListedFinds();
  ListedFinds(const ListedFinds&) = delete;
  ListedFinds& operator=(const ListedFinds&) = delete;

  /// The next search fills the table or (the engine's) this list, which is
  /// emptied now. Returns the sink an engine search delivers into.
  FindSink& Start(SearchScope scope);
  SearchScope Scope() const { return scope_; }
  /// The plug-ins of the scope of the last Start(): what the engine's
  /// search looks with, and what reaches the finds it lists.
  const SearchPlugins& Plugins() const { return *plugins_; }

  /// How many searches have begun to search their file, whatever their
  /// scope: those that changed the table, and the engine searches that
  /// opened theirs. A search that leaves it unchanged searched nothing.
  std::uint32_t Searches() const;
  /// The finds the last search stored: the table's entries, or every find
  /// the engine met.
  int Count() const;
  /// Where find number (1..Count()) lies and how far it reaches.
  FindPlace Place(int number) const;
  /// What find number (1..Count()) is called, as FindPlace::name gives it
  /// (a lump's, a sample's, a title, a ZIP member's); empty when nothing
  /// names it, as for every entry of the table.
  std::string Name(int number) const;
  /// The format find number is saved in: a wave, but for a sound of another
  /// format found with allFormats.
  SoundFormat Format(int number) const;

  /// Every listed find, and the finds of these numbers in their order, to
  /// save, their length fields read as the search that met them read them.
  ChosenFinds All() const;
  ChosenFinds Chosen(const std::vector<int>& numbers) const;

 private:
  class EngineSink;

  const WaveTable& waves_;
  SearchScope scope_;
  std::unique_ptr<const SearchPlugins> plugins_;
  std::vector<FindPlace> places_;
  std::uint32_t engineSearches_ = 0;
  std::unique_ptr<EngineSink> sink_;
};

/// Copies find number of finds out of sourceName into destName: a table
/// entry as ExtractChunk copies it, an engine's find as ExtractChunkAt does,
/// with the same guarantees and errors. Returns the bytes written.
std::int64_t ExtractListed(ScanState& state, const std::string& sourceName,
                           const ListedFinds& finds, int number, const std::string& destName);

}  // namespace tolvane
