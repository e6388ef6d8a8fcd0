// extract --all | --numbers: one search, then the chosen finds into a
// directory, each in a file of its own.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "commands.h"
#include "failure.h"
#include "interrupt_as_stop.h"
#include "json.h"
#include "progress_line.h"
#include "scan/save_finds.h"

namespace tolvane::cli {
namespace {

/// The finds to save: every stored one, or the listed ones, which must exist.
std::vector<int> ChosenFinds(const Options& options, const WaveTable& waves) {
  if (options.all) return StoredFindNumbers(waves);
  // The search may count more finds than the table stores, and only stored ones can be copied, so
  // the count is held to MaxWaves.
  const int count = std::min<int>(waves.WaveCount(), MaxWaves);
  // Testing the last number alone is enough only if the list is ascending, and back() needs at
  // least one entry. With 3 finds, "--numbers 1,4" fails here on 4, before any file is written.
  if (options.numbers.back() > count) {
    throw UsageError("--numbers: " + Printable(options.operands[0]) + " has " +
                     std::to_string(count) + (count == 1 ? " find" : " finds") + ", find " +
                     std::to_string(options.numbers.back()) + " does not exist");
  }
  return options.numbers;
}

/// Keeps every find's outcome for the report and shows the progress.
class SaveProgress final : public SaveObserver {
 public:
  explicit SaveProgress(std::vector<SavedFind>& finds) : finds_(finds) {}

  void Saved(const SavedFind& find, int done, int total, std::int64_t bytes) override {
    // Recorded before the throttle below can return; otherwise finds saved while no redraw is due
    // would be absent from the report and the exit status.
    finds_.push_back(find);
    if (!line_.Due()) return;
    char text[96];
    // Dividing by 2^20 as a double keeps the fraction: 1572864 bytes show as 1.5 MiB.
    std::snprintf(text, sizeof text, "saving... %d of %d finds, %.1f MiB", done, total,
                  static_cast<double>(bytes) / (1 << 20));
    line_.Show(text);
  }

 private:
  std::vector<SavedFind>& finds_;
  ProgressLine line_;
};

// Filled by RunExtractAll() and read by both printers. A failure of one find stays in its
// SavedFind, while error ends the whole save; both lead to status 1.
struct Outcome {
  std::vector<SavedFind> finds;
  std::vector<std::string> conflicts;
  std::optional<Error> error;  // nothing was saved because of it
  bool stopped = false;
};

Json ErrorJson(const std::optional<Error>& error) {
  // The value is wrapped in an optional so that both arms of the conditional have a common type;
  // no error reaches FailureJson() as an empty optional.
  return FailureJson(error ? std::optional(FailureOf(*error)) : std::nullopt);
}

/// The manifest docs/extract-all-output.schema.json describes.
void PrintJson(std::ostream& out, const Options& options, int count, const Outcome& outcome) {
  Json finds = Json::array();
  for (const SavedFind& find : outcome.finds) {
    // Failed finds are listed as well, told apart by their error entry.
    finds.push_back({{"number", find.number},
                     {"offset", find.offset},
                     {"path", find.path},
                     {"size", find.size},
                     {"error", ErrorJson(find.error)}});
  }
  const Json manifest{{"file", options.operands[0]},
                      {"method", MethodName(options.method)},
                      {"directory", options.operands[1]},
                      {"count", count},
                      {"finds", std::move(finds)},
                      {"conflicts", outcome.conflicts},
                      {"error", ErrorJson(outcome.error)},
                      {"stopped", outcome.stopped}};
  out << JsonLine(manifest) << "\n";
}

void PrintText(std::ostream& out, std::ostream& err, const std::string& file,
               const Outcome& outcome) {
  // Counts only finds without an error, so the closing line after a stop does not claim failed
  // ones.
  int saved = 0;
  for (const SavedFind& find : outcome.finds) {
    const std::string what = "find " + std::to_string(find.number) + " at offset " +
                             std::to_string(find.offset) + " -> " + Printable(find.path);
    if (find.error) {
      err << "tolvane-cli: " << what << ": " << MessageText(find.error->what()) << "\n"
          << "tolvane-cli: " << Explain(*find.error, {file, find.path}) << "\n";
    } else {
      out << what << " (" << find.size << " bytes)\n";
      ++saved;
    }
  }
  // A name clash sets both conflicts and error; testing conflicts first reports it once, with the
  // names.
  if (!outcome.conflicts.empty()) {
    err << "tolvane-cli: nothing was written; these files exist (--force replaces them):\n";
    for (const std::string& name : outcome.conflicts) err << "  " << Printable(name) << "\n";
  } else if (outcome.error) {
    err << "tolvane-cli: " << MessageText(outcome.error->what()) << "\n";
  }
  if (outcome.stopped) {
    err << "tolvane-cli: stopped; " << saved << (saved == 1 ? " file" : " files")
        << " saved, the one under way removed\n";
  }
}

}  // namespace

int RunExtractAll(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  ScanState state;
  // Over the whole command: a signal never ends the program inside a copy,
  // so that the file under way is always removed.
  const InterruptAsStop interrupt(&state.StopRequested);
  SearchForFinds(options, state, err);
  Outcome outcome;
  // After a signal during the search nothing is chosen or saved, but the report below is still
  // printed.
  outcome.stopped = InterruptAsStop::Requested();
  if (!outcome.stopped) {
    const std::vector<int> numbers = ChosenFinds(options, state.Waves);
    // Holds a reference to outcome.finds, so what was saved before an exception is still there for
    // the report.
    SaveProgress progress(outcome.finds);
    try {
      SaveFinds(state, file, numbers, options.operands[1],
                options.force ? AtomicFile::Overwrite::Yes : AtomicFile::Overwrite::No, progress,
                &InterruptAsStop::Requested);
    } catch (const ExistsError& error) {
      // This handler must precede the one for Error, which would also catch the clash and lose the
      // names.
      outcome.conflicts = error.Names();
      outcome.error = error;
    } catch (const Error& error) {
      outcome.error = error;
    } catch (const Interrupted&) {
      outcome.stopped = true;
    }
  }
  if (options.json) {
    // Passes the full count, not the one held to MaxWaves, so it can exceed the number of entries
    // in finds.
    PrintJson(out, options, state.Waves.WaveCount(), outcome);
  } else {
    PrintText(out, err, file, outcome);
  }
  // Tested before failures: a stopped run gives 130 even if a find failed, unless out cannot be
  // written, which makes it 1.
  if (outcome.stopped) return Flushed(out, err, kStoppedStatus);
  const bool failed = outcome.error || std::any_of(outcome.finds.begin(), outcome.finds.end(),
                                                   [](const SavedFind& f) { return f.error; });
  return Flushed(out, err, failed ? 1 : 0);
}

}  // namespace tolvane::cli
