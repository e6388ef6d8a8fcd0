// extract --all | --numbers: one search, with the table or without it, then
// the chosen finds into a directory, each in a file of its own.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "commands.h"
#include "failure.h"
#include "folder_runs.h"
#include "interrupt_as_stop.h"
#include "json.h"
#include "media/decoded_wave.h"
#include "plugin/find_sink.h"
#include "progress_line.h"
#include "repair_report.h"
#include "save/save_finds.h"
#include "search_for_finds.h"

namespace tolvane::cli {
namespace {

/// The listed finds must exist among the count that can be saved.
void RequireListedFinds(const Options& options, std::uint64_t count) {
  if (options.all || static_cast<std::uint64_t>(options.numbers.Highest()) <= count) return;
  throw UsageError("--numbers: " + ShownName(options.operands[0]) + " has " +
                   std::to_string(count) + (count == 1 ? " find" : " finds") + ", find " +
                   std::to_string(options.numbers.Highest()) + " does not exist");
}

/// The finds to save: every stored one, or the listed ones.
ChosenFinds TableFinds(const Options& options, const WaveTable& waves) {
  ChosenFinds stored = StoredFindNumbers(waves);
  if (options.all) return stored;
  ChosenFinds listed{{}, stored.length};
  for (const FindNumbers::Range& range : options.numbers.Ranges()) {
    listed.places.insert(listed.places.end(), stored.places.begin() + (range.first - 1),
                         stored.places.begin() + range.last);
  }
  return listed;
}

/// Keeps the place of every find an unlimited search meets (empty numbers),
/// or of those numbers holds: a few dozen bytes a kept find.
class UnlimitedFinds final : public FindSink {
 public:
  explicit UnlimitedFinds(const FindNumbers& numbers) : numbers_(numbers) {}

  void Begin(std::int64_t) override {}
  std::uint64_t Count(std::int64_t) override { return ++count_; }
  bool Keep(std::uint64_t number, const Find& find) override {
    if (numbers_.Empty() || numbers_.Contains(number)) {
      chosen_.places.push_back(PlaceOf(number, find));
    }
    return true;
  }
  std::uint64_t Count() const { return count_; }
  /// The finds kept, handed over once the search is done.
  ChosenFinds TakeChosen() { return std::move(chosen_); }

 private:
  const FindNumbers& numbers_;
  std::uint64_t count_ = 0;
  ChosenFinds chosen_{{}, kUnlimitedRules.length};
};

/// What the search leaves to save.
struct Found {
  ChosenFinds chosen;
  /// Every find the search counted (the table's WaveCount with the table).
  std::uint64_t count = 0;
};

/// Searches FILE as options say, with the table or without; a signal ends
/// the search early with InterruptAsStop::Requested() set, nothing chosen.
Found SearchForChosenFinds(const Options& options, ScanState& state, std::ostream& err) {
  if (options.unlimited) {
    UnlimitedFinds sink(options.numbers);
    SearchUsingFindsSoFar(
        options, [&] { SearchUnlimited(options, state, sink); }, [&] { return sink.Count(); }, err);
    if (InterruptAsStop::Requested()) return {{}, sink.Count()};
    RequireListedFinds(options, sink.Count());
    return {sink.TakeChosen(), sink.Count()};
  }
  SearchForFinds(options, state, err);
  const std::uint64_t count = state.Waves.WaveCount();
  if (InterruptAsStop::Requested()) return {{}, count};
  RequireListedFinds(options, std::min<std::uint64_t>(count, MaxWaves));
  return {TableFinds(options, state.Waves), count};
}

/// Keeps every find's outcome for the report and shows the progress.
class SaveProgress final : public SaveObserver {
 public:
  explicit SaveProgress(std::vector<SavedFind>& finds) : finds_(finds) {}

  void Saved(const SavedFind& find, int done, int total, std::int64_t bytes) override {
    finds_.push_back(find);
    if (!line_.Due()) return;
    char text[96];
    std::snprintf(text, sizeof text, "saving... %d of %d finds, %.1f MiB", done, total,
                  static_cast<double>(bytes) / (1 << 20));
    line_.Show(text);
  }

 private:
  std::vector<SavedFind>& finds_;
  ProgressLine line_;
};

struct Outcome {
  std::vector<SavedFind> finds;
  /// With --skip-existing: the paths of the finds left out as they existed.
  std::vector<std::string> skipped;
  std::vector<std::string> conflicts;
  std::optional<Error> error;  // nothing was saved because of it
  bool stopped = false;
};

Json ErrorJson(const std::optional<Error>& error) {
  return FailureJson(error ? std::optional(FailureOf(*error)) : std::nullopt);
}

/// Paths as the JSON shows names (ShownName()).
Json ShownNames(const std::vector<std::string>& paths) {
  Json all = Json::array();
  for (const std::string& path : paths) all.push_back(ShownName(path));
  return all;
}

/// The manifest docs/extract-all-output.schema.json describes.
void PrintJson(std::ostream& out, const Options& options, std::uint64_t count,
               const Outcome& outcome) {
  Json finds = Json::array();
  for (const SavedFind& find : outcome.finds) {
    Json entry{{"number", find.number}, {"offset", find.offset}};
    if (!find.layers.empty()) entry["address"] = AddressText(find.layers, find.offset);
    if (!find.name.empty()) entry["name"] = find.name;
    entry.update(Json{
        {"path", ShownName(find.path)}, {"size", find.size}, {"error", ErrorJson(find.error)}});
    if (options.repair) entry["repair"] = RepairJson(find.repair);
    finds.push_back(std::move(entry));
  }
  const Json manifest{{"file", ShownName(options.operands[0])},
                      {"method", MethodName(options.method)},
                      {"directory", ShownName(options.operands[1])},
                      {"count", count},
                      {"finds", std::move(finds)},
                      {"skipped", ShownNames(outcome.skipped)},
                      {"conflicts", ShownNames(outcome.conflicts)},
                      {"error", ErrorJson(outcome.error)},
                      {"stopped", outcome.stopped}};
  out << JsonLine(manifest) << "\n";
}

void PrintText(std::ostream& out, std::ostream& err, const std::string& file,
               const std::string& directory, const Outcome& outcome) {
  int saved = 0;
  for (const std::string& path : outcome.skipped) {
    out << ShownName(path) << " exists: skipped\n";
  }
  for (const SavedFind& find : outcome.finds) {
    const std::string what = "find " + std::to_string(find.number) + " at " +
                             PlaceText(find.offset, find.layers) + " -> " + ShownName(find.path);
    if (find.error) {
      err << "tolvane-cli: " << what << ": " << MessageText(find.error->what()) << "\n"
          << "tolvane-cli: " << Explain(*find.error, {file, find.path}) << "\n";
    } else {
      out << what << " (" << find.size << " bytes)\n";
      if (find.repair) out << RepairText(*find.repair) << "\n";
      ++saved;
    }
  }
  if (!outcome.conflicts.empty()) {
    err << "tolvane-cli: nothing was written; these files exist (--force replaces them):\n";
    for (const std::string& name : outcome.conflicts) err << "  " << ShownName(name) << "\n";
  } else if (outcome.error) {
    err << "tolvane-cli: " << MessageText(outcome.error->what()) << "\n"
        << "tolvane-cli: " << Explain(*outcome.error, {file, directory}) << "\n";
  }
  if (outcome.stopped) {
    err << "tolvane-cli: stopped; " << saved << (saved == 1 ? " file" : " files")
        << " saved, the one under way removed\n";
  }
}

/// The folder the finds go into: DIR, made when missing; for a file of a
/// folder DIR/<its path below the folder>, where DIR (with any folders
/// missing above it) is the user's and every folder below it is made or
/// opened from the one above, never through a link.
Folder SaveFolder(const Options& options) {
  const std::string& target = options.operands[1];
  if (options.folder.empty()) return Folder::Make(target);
  const std::string below = PathBelowFolder(options);
  return Folder::Make(target.substr(0, target.size() - below.size()), true).CreateBeneath(below);
}

int ExtractAllOfFile(const Options& options, ScanState& state, std::ostream& out,
                     std::ostream& err) {
  const std::string& file = options.operands[0];
  Found found = SearchForChosenFinds(options, state, err);
  found.chosen.repair = options.repair;
  found.chosen.keepFolders = options.keepFolders;
  Outcome outcome;
  outcome.stopped = InterruptAsStop::Requested();
  if (!outcome.stopped) {
    SaveProgress progress(outcome.finds);
    std::optional<DecodedWaves> decoded;
    try {
      ChosenFinds chosen = found.chosen;
      const SearchPlugins plugins(options.Choice());
      chosen.unpackers = &plugins.AllUnpackers();
      if (options.asWav) {
        decoded.emplace(file);
        chosen.writer = &*decoded;
      }
      const Folder folder = SaveFolder(options);
      if (options.skipExisting) {
        const std::vector<FindPlace> taken = TakenFinds(file, chosen, folder);
        for (const FindPlace& place : taken) {
          outcome.skipped.push_back(SavedPath(folder, file, chosen, place));
        }
        chosen = Without(chosen, taken);
      }
      SaveFinds(state, file, chosen, folder,
                options.force ? AtomicFile::Overwrite::Yes : AtomicFile::Overwrite::No, progress,
                &state.StopRequested);
    } catch (const ExistsError& error) {
      outcome.conflicts = error.Names();
      outcome.error = error;
    } catch (const Error& error) {
      outcome.error = error;
    } catch (const Interrupted&) {
      outcome.stopped = true;
    }
  }
  if (options.json) {
    PrintJson(out, options, found.count, outcome);
  } else {
    PrintText(out, err, file, options.operands[1], outcome);
  }
  if (outcome.stopped) return Flushed(out, err, kStoppedStatus);
  const bool failed = outcome.error || std::any_of(outcome.finds.begin(), outcome.finds.end(),
                                                   [](const SavedFind& f) { return f.error; });
  return Flushed(out, err, failed ? 1 : 0);
}

}  // namespace

int RunExtractAll(const Options& options, std::ostream& out, std::ostream& err) {
  if (IsFolder(options.operands[0])) {
    if (options.json) throw UsageError("--json takes one FILE, not a folder");
    return RunForEachFile(options, out, err, &ExtractAllOfFile, OnBrokenPipe::Stop);
  }
  RequireFile(options);
  ScanState state;
  // Over the whole command: a signal never ends the program inside a copy,
  // so that the file under way is always removed; a closed pipe neither.
  const InterruptAsStop interrupt(&state.StopRequested, OnBrokenPipe::Stop);
  return ExtractAllOfFile(options, state, out, err);
}

}  // namespace tolvane::cli
