/*
 * Serves finds from two sources under one numbering from 1: scope_.table decides in each lookup
 * whether the wave table or places_ answers. Start() must come before an engine search, since it
 * sets the scope, rebuilds the plug-ins and empties places_. The engine then fills places_ through
 * the returned sink.
 */
#include "listed_finds.h"

#include "save/extract_chunk.h"

namespace tolvane {

/// Keeps every find the engine delivers, in the order it meets them.
class ListedFinds::EngineSink final : public FindSink {
 public:
  explicit EngineSink(ListedFinds& list) : list_(list) {}

  void Begin(std::int64_t) override { ++list_.engineSearches_; }
  // Only proposes a number: with three places kept it gives 4, and gives 4 again until Keep()
  // appends one.
  std::uint64_t Count(std::int64_t) override { return list_.places_.size() + 1; }
  bool Keep(std::uint64_t number, const Find& find) override {
    list_.places_.push_back(PlaceOf(number, find));
    return true;
  }

 private:
  ListedFinds& list_;
};

SearchChoice SearchScope::Choice() const {
  SearchChoice choice{allFormats ? FormatSet::All() : FormatSet::Only(SoundFormat::Wave),
                      std::nullopt};
  if (compressed) choice.deep.emplace();
  return choice;
}

// scope_ is declared before plugins_, so its defaults are already set when Choice() runs here.
ListedFinds::ListedFinds(const WaveTable& waves)
    : waves_(waves),
      plugins_(std::make_unique<const SearchPlugins>(scope_.Choice())),
      sink_(std::make_unique<EngineSink>(*this)) {}

// Defined here because unique_ptr needs the complete EngineSink to delete it.
ListedFinds::~ListedFinds() = default;

FindSink& ListedFinds::Start(SearchScope scope) {
  scope_ = scope;
  plugins_ = std::make_unique<const SearchPlugins>(scope.Choice());
  places_.clear();
  places_.shrink_to_fit();  // a list of millions is not kept for the next one
  return *sink_;
}

// Neither Start() nor a change of scope resets engineSearches_, so a caller can compare the sum
// before and after a search.
std::uint32_t ListedFinds::Searches() const { return waves_.Searches() + engineSearches_; }

int ListedFinds::Count() const {
  return scope_.table ? waves_.StoredFinds() : static_cast<int>(places_.size());
}

FindPlace ListedFinds::Place(int number) const {
  if (scope_.table) return {number, waves_.WavePositions(number), std::nullopt, {}, {}};
  // Number 0 becomes a huge index after the cast, so at() throws std::out_of_range for it as for a
  // number past the end.
  return places_.at(static_cast<std::size_t>(number - 1));
}

std::string ListedFinds::Name(int number) const {
  // The table's entries are waves of the classic searches: nothing names them.
  if (scope_.table) return {};
  return places_.at(static_cast<std::size_t>(number - 1)).name;
}

SoundFormat ListedFinds::Format(int number) const {
  // The table's entries are waves; its number checks belong to the copy.
  if (scope_.table) return SoundFormat::Wave;
  const FindPlace& place = places_.at(static_cast<std::size_t>(number - 1));
  return place.sound ? place.sound->format : SoundFormat::Wave;
}

ChosenFinds ListedFinds::All() const {
  if (scope_.table) return StoredFindNumbers(waves_);
  ChosenFinds all{places_, LengthField::Unsigned};
  // Borrowed from plugins_, which the next Start() replaces, so the result must be used before
  // then.
  all.unpackers = &plugins_->AllUnpackers();
  return all;
}

ChosenFinds ListedFinds::Chosen(const std::vector<int>& numbers) const {
  ChosenFinds chosen = All();
  std::vector<FindPlace> places;
  for (const int number : numbers) {
    // Numbers outside the list are skipped and repeated ones kept: of five finds, {3, 0, 3} gives
    // find 3 twice.
    if (number >= 1 && number <= static_cast<int>(chosen.places.size()))
      places.push_back(chosen.places[static_cast<std::size_t>(number - 1)]);
  }
  chosen.places = std::move(places);
  return chosen;
}

std::int64_t ExtractListed(ScanState& state, const std::string& sourceName,
                           const ListedFinds& finds, int number, const std::string& destName) {
  if (finds.Scope().table) return ExtractChunk(state, sourceName, number, destName);
  return ExtractChunkAt(state, sourceName, finds.Place(number), LengthField::Unsigned, destName,
                        nullptr, &finds.Plugins().AllUnpackers());
}

}  // namespace tolvane
