// extract --all | --numbers: one search, then the chosen finds into a
// directory, each in a file of its own.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "commands.h"
#include "interrupt_as_stop.h"
#include "json.h"
#include "progress_line.h"
#include "scan/save_finds.h"

namespace tolvane::cli {
namespace {

/// The finds to save: every stored one, or the listed ones, which must exist.
std::vector<int> ChosenFinds(const Options& options, const WaveTable& waves) {
  if (options.all) return StoredFindNumbers(waves);
  const int count = std::min<int>(waves.WaveCount(), MaxWaves);
  if (options.numbers.back() > count) {
    throw UsageError("--numbers: " + options.operands[0] + " has " + std::to_string(count) +
                     (count == 1 ? " find" : " finds") + ", find " +
                     std::to_string(options.numbers.back()) + " does not exist");
  }
  return options.numbers;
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
  std::vector<std::string> conflicts;
  std::optional<Error> error;  // nothing was saved because of it
  bool stopped = false;
};

void PrintJson(std::ostream& out, const Options& options, int count, const Outcome& outcome) {
  out << "{\"file\": " << JsonString(options.operands[0]) << ", \"method\": \""
      << MethodName(options.method) << "\", \"directory\": " << JsonString(options.operands[1])
      << ", \"count\": " << count << ", \"finds\": [";
  const char* separator = "";
  for (const SavedFind& find : outcome.finds) {
    out << separator << "{\"number\": " << find.number << ", \"offset\": " << find.offset
        << ", \"path\": " << JsonString(find.path) << ", \"size\": " << find.size
        << ", \"error\": " << JsonError(find.error) << "}";
    separator = ", ";
  }
  out << "], \"conflicts\": [";
  separator = "";
  for (const std::string& name : outcome.conflicts) {
    out << separator << JsonString(name);
    separator = ", ";
  }
  out << "], \"error\": " << JsonError(outcome.error)
      << ", \"stopped\": " << (outcome.stopped ? "true" : "false") << "}\n";
}

void PrintText(std::ostream& out, std::ostream& err, const Outcome& outcome) {
  int saved = 0;
  for (const SavedFind& find : outcome.finds) {
    const std::string what = "find " + std::to_string(find.number) + " at offset " +
                             std::to_string(find.offset) + " -> " + find.path;
    if (find.error) {
      err << "tolvane-cli: " << what << ": " << MessageText(find.error->what()) << "\n";
    } else {
      out << what << " (" << find.size << " bytes)\n";
      ++saved;
    }
  }
  if (!outcome.conflicts.empty()) {
    err << "tolvane-cli: nothing was written; these files exist (--force replaces them):\n";
    for (const std::string& name : outcome.conflicts) err << "  " << name << "\n";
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
  // Over the whole command: a signal never ends the program inside a copy,
  // so that the file under way is always removed.
  const InterruptAsStop interrupt;
  ScanState state;
  RunSearch(options, state, file);
  Outcome outcome;
  outcome.stopped = InterruptAsStop::Requested();
  if (!outcome.stopped) {
    const std::vector<int> numbers = ChosenFinds(options, state.Waves);
    SaveProgress progress(outcome.finds);
    try {
      SaveFinds(state, file, numbers, options.operands[1],
                options.force ? AtomicFile::Overwrite::Yes : AtomicFile::Overwrite::No, progress,
                &InterruptAsStop::Requested);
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
    PrintJson(out, options, state.Waves.WaveCount(), outcome);
  } else {
    PrintText(out, err, outcome);
  }
  if (outcome.stopped) return 130;
  const bool failed = outcome.error || std::any_of(outcome.finds.begin(), outcome.finds.end(),
                                                   [](const SavedFind& f) { return f.error; });
  return failed ? 1 : 0;
}

}  // namespace tolvane::cli
