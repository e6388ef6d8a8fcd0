/*
 * Runs searches along two paths: into the table that ScanState holds, or into a FindSink that is
 * handed the finds instead. Both refuse an unsuitable source first and compare its size
 * afterwards. SearchForFinds and SearchForChosenFind take the table path, where an error after
 * some finds shrinks to a warning; LocateFind takes the sink path and ends it at the wanted find.
 * The functions that pick one find test for an interrupt before they trust the count.
 */
#include "search_for_finds.h"

#include <algorithm>
#include <limits>

#include "base/errors.h"
#include "base/explain.h"
#include "console_observer.h"
#include "engine/search.h"
#include "engine/search_sounds.h"
#include "interrupt_as_stop.h"
#include "scan_outcome.h"
#include "source_check.h"

namespace tolvane::cli {

void SearchWithTable(const Options& options, ScanState& state, SearchObserver& observer) {
  RequireSearchableSource(options.operands[0]);
  Search(options.method, state, options.operands[0], observer);
  RequireSteadySize(state);
}

void SearchUsingFindsSoFar(const Options& options, const std::function<void()>& search,
                           const std::function<std::uint64_t()>& finds, std::ostream& err) {
  try {
    search();
  } catch (const Error& error) {
    // Asked only now, so the count is the one reached when the search failed. With none, the bare
    // throw passes on the same exception object, its type intact.
    const std::uint64_t found = finds();
    if (found == 0) throw;
    // Only the table's search overflows, and its count is a 16-bit one.
    const auto waveCount = static_cast<std::uint16_t>(
        std::min<std::uint64_t>(found, std::numeric_limits<std::uint16_t>::max()));
    err << "tolvane-cli: warning: " << MessageText(error.what()) << "\n"
        << "tolvane-cli: warning: " << Explain(error, {options.operands[0], {}}, waveCount)
        << "; the search stopped there, its first finds are used\n";
    // The count is passed as 0 so that only the line about the limits can appear, not the one
    // about a cut table.
    NoteUnlimited(err, error.Kind() == ErrorKind::Overflow && options.Limited(), 0);
  }
}

std::uint64_t SearchForFinds(const Options& options, ScanState& state, std::ostream& err) {
  ConsoleObserver observer;
  SearchUsingFindsSoFar(
      options, [&] { SearchWithTable(options, state, observer); },
      [&] { return std::uint64_t{state.Waves.WaveCount()}; }, err);
  // The observer's own count, which can exceed what the table stored; SearchForChosenFind relies
  // on that to tell when unlimited extraction reaches further.
  return observer.Finds();
}

int SearchForChosenFind(const Options& options, ScanState& state, std::ostream& err) {
  const std::string& file = options.operands[0];
  const int number = ParseWaveNumber(options.operands[1]);
  const std::uint64_t finds = SearchForFinds(options, state, err);
  // Must come before the range check: a stopped search has a partial count, and the message below
  // would give it as the upper bound.
  if (InterruptAsStop::Requested()) throw Interrupted();
  const int count = state.Waves.StoredFinds();
  if (number < 1 || number > count) {
    throw UsageError("NUMBER must be between 1 and " + std::to_string(count) + " (the finds in " +
                     ShownName(file) + "), got " + std::to_string(number) +
                     (finds > MaxWaves
                          ? "; extract --unlimited reaches all " + std::to_string(finds) + " finds"
                          : ""));
  }
  return number;
}

namespace {

/// Remembers where find number lies and ends the search there.
class ChosenFind final : public FindSink {
 public:
  explicit ChosenFind(std::uint64_t number) : number_(number) {}

  void Begin(std::int64_t) override {}
  std::uint64_t Count(std::int64_t) override { return ++count_; }
  // Returns true while more finds are wanted. With number_ 3, finds 1 and 2 return true, and find
  // 3 stores its place and returns false.
  bool Keep(std::uint64_t number, const Find& find) override {
    if (number == number_) place_ = PlaceOf(number, find);
    return number < number_;
  }
  std::uint64_t Count() const { return count_; }
  /// Where the find lies, once the search has met it.
  const std::optional<FindPlace>& Place() const { return place_; }

 private:
  const std::uint64_t number_;
  std::uint64_t count_ = 0;
  std::optional<FindPlace> place_;
};

}  // namespace

FindPlace LocateFind(const Options& options, ScanState& state, int number) {
  // Checked before the cast to unsigned, where -1 would turn into a huge number that no find
  // reaches.
  if (number < 1) throw UsageError("NUMBER must be 1 or more, got " + std::to_string(number));
  ChosenFind chosen(static_cast<std::uint64_t>(number));
  SearchUnlimited(options, state, chosen);
  if (InterruptAsStop::Requested()) throw Interrupted();
  // No place means the search ran out first, so Count() is the total and serves as the upper bound
  // in the message.
  if (!chosen.Place()) {
    throw UsageError("NUMBER must be between 1 and " + std::to_string(chosen.Count()) +
                     " (the finds in " + ShownName(options.operands[0]) + "), got " +
                     std::to_string(number));
  }
  return *chosen.Place();
}

std::string PlaceText(std::int64_t offset, const StreamLayers& layers) {
  return layers.empty() ? "offset " + std::to_string(offset)
                        : "address " + Printable(AddressText(layers, offset));
}

void SearchUnlimited(const Options& options, ScanState& state, FindSink& sink) {
  RequireSearchableSource(options.operands[0]);
  ConsoleObserver observer;
  const SearchPlugins plugins(options.Choice());
  if (plugins.Choice().FindsSounds()) {
    SearchSounds(options.method, state, options.operands[0], observer, sink,
                 plugins.SoundRecognizers(), plugins.Deep());
  } else {
    SearchInto(options.method, state, options.operands[0], observer, sink, kUnlimitedRules);
  }
  // Applies to both branches, and so also after a sink has ended the search early.
  RequireSteadySize(state);
}

}  // namespace tolvane::cli
