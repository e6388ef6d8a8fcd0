#include "commands.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <thread>

#include "console_observer.h"
#include "failure.h"
#include "find_report.h"
#include "interrupt_as_stop.h"
#include "json.h"
#include "media/media_player.h"
#include "scan/errors.h"
#include "scan/extract_chunk.h"
#include "scan_outcome.h"
#include "source_check.h"
#include "temp_file.h"

namespace tolvane::cli {
namespace {

void RunSearch(const Options& options, ScanState& state, ConsoleObserver& observer) {
  RequireSearchableSource(options.operands[0]);
  Search(options.method, state, options.operands[0], observer);
}

}  // namespace

void SearchUsingFindsSoFar(const Options& options, const std::function<void()>& search,
                           const std::function<std::uint64_t()>& finds, std::ostream& err) {
  try {
    search();
  } catch (const Error& error) {
    const std::uint64_t found = finds();
    if (found == 0) throw;
    // Only the table's search overflows, and its count is a 16-bit one.
    const auto waveCount = static_cast<std::uint16_t>(
        std::min<std::uint64_t>(found, std::numeric_limits<std::uint16_t>::max()));
    err << "tolvane-cli: warning: " << MessageText(error.what()) << "\n"
        << "tolvane-cli: warning: " << Explain(error, {options.operands[0], {}}, waveCount)
        << "; the search stopped there, its first finds are used\n";
    NoteUnlimited(err, error.Kind() == ErrorKind::Overflow && options.command == "extract", 0);
  }
}

std::uint64_t SearchForFinds(const Options& options, ScanState& state, std::ostream& err) {
  ConsoleObserver observer;
  SearchUsingFindsSoFar(
      options, [&] { RunSearch(options, state, observer); },
      [&] { return std::uint64_t{state.Waves.WaveCount()}; }, err);
  return observer.Finds();
}

namespace {

/// Searches FILE and returns the NUMBER operand, which must name one of the
/// stored finds (else UsageError). A signal during the search raises
/// Interrupted.
int SearchForChosenFind(const Options& options, ScanState& state, std::ostream& err) {
  const std::string& file = options.operands[0];
  const int number = ParseWaveNumber(options.operands[1]);
  const std::uint64_t finds = SearchForFinds(options, state, err);
  if (InterruptAsStop::Requested()) throw Interrupted();
  const int count = state.Waves.StoredFinds();
  if (number < 1 || number > count) {
    throw UsageError("NUMBER must be between 1 and " + std::to_string(count) + " (the finds in " +
                     Printable(file) + "), got " + std::to_string(number) +
                     (finds > MaxWaves ? "; extract --unlimited reaches all " +
                                             std::to_string(finds) + " finds"
                                       : ""));
  }
  return number;
}

/// details: empty without --details, else one per offset.
void PrintJson(std::ostream& out, const Options& options, const WaveTable& waves,
               const std::vector<std::int64_t>& offsets, const std::vector<FindDetails>& details,
               const std::optional<Failure>& failure, bool stopped) {
  Json finds = Json::array();
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    Json find{{"number", i + 1}, {"offset", offsets[i]}};
    if (!details.empty()) AddDetails(find, details[i]);
    finds.push_back(std::move(find));
  }
  const Json report{{"file", options.operands[0]},
                    {"method", MethodName(options.method)},
                    {"count", waves.WaveCount()},
                    {"finds", std::move(finds)},
                    {"error", FailureJson(failure)},
                    {"stopped", stopped}};
  out << JsonLine(report) << "\n";
}

void PrintText(std::ostream& out, const Options& options, const WaveTable& waves,
               const std::vector<std::int64_t>& offsets, const std::vector<FindDetails>& details) {
  out << Printable(options.operands[0]) << ": " << waves.WaveCount()
      << (waves.WaveCount() == 1 ? " find" : " finds") << " (" << MethodName(options.method)
      << " search)\n";
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    out << "  " << i + 1 << "\toffset " << offsets[i];
    if (!details.empty()) out << "\t" << DetailColumns(details[i]);
    out << "\n";
  }
}

}  // namespace

int Flushed(std::ostream& out, std::ostream& err, int status) {
  if (out.flush()) return status;
  err << "tolvane-cli: cannot write to standard output\n";
  return 1;
}

CommandFiles FilesOf(const Options& options) {
  // Several finds have a name each; an error about one is explained with it.
  const bool dest = options.command == "extract" && !options.ExtractsSeveral();
  return {options.operands[0], dest ? options.operands[2] : ""};
}

int RunScan(const Options& options, std::ostream& out, std::ostream& err) {
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  ConsoleObserver observer;
  const std::optional<Failure> failure =
      Attempt([&] { RunSearch(options, state, observer); }, options, state.Waves);
  const bool stopped = state.StopRequested;
  const std::vector<std::int64_t> offsets = StoredOffsets(state.Waves);
  const std::vector<FindDetails> details = options.details
                                               ? DescribeForReport(options.operands[0], offsets)
                                               : std::vector<FindDetails>{};
  if (options.json) {
    PrintJson(out, options, state.Waves, offsets, details, failure, stopped);
  } else if (!failure || state.Waves.WaveCount() > 0) {
    // A file that could not be opened or searched at all has no table: a
    // "0 finds" line would read as a result.
    PrintText(out, options, state.Waves, offsets, details);
  }
  const int status = FinishScan(out, err, failure, stopped);
  NoteUnlimited(err, failure && failure->tableLimit, failure ? 0 : observer.Finds());
  return status;
}

int RunExtract(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  const std::string& dest = options.operands[2];
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  const int number = SearchForChosenFind(options, state, err);
  const std::int64_t bytes = ExtractChunk(state, file, number, dest, &state.StopRequested);
  out << "find " << number << " at offset " << state.Waves.WavePositions(number) << " -> "
      << Printable(dest) << " (" << bytes << " bytes)\n";
  return Flushed(out, err, 0);
}

int RunPlay(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  ScanState state;
  // Until the program ends a signal stops the command, never the program,
  // so that the copy is always deleted.
  const InterruptAsStop interrupt(&state.StopRequested);
  const int number = SearchForChosenFind(options, state, err);
  const TempFile copy("tolvane-play-");
  ExtractChunk(state, file, number, copy.Path(), &state.StopRequested);
  MediaPlayer player;
  player.SetFileName(copy.Path());
  player.Open();
  out << "playing find " << number << " at offset " << state.Waves.WavePositions(number)
      << std::endl;
  player.Play();
  // Ctrl-C here is the ordinary way to end the sound: status 0.
  while (!player.Finished() && !InterruptAsStop::Requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Flushed(out, err, 0);
}

}  // namespace tolvane::cli
