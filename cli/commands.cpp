#include "commands.h"

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

#include "console_observer.h"
#include "find_report.h"
#include "interrupt_as_stop.h"
#include "json.h"
#include "media/media_player.h"
#include "scan/errors.h"
#include "scan/extract_chunk.h"
#include "temp_file.h"

namespace tolvane::cli {
namespace {

/// Runs the chosen search with Ctrl-C as the stop request.
void RunSearch(const Options& options, ScanState& state, const std::string& file) {
  InterruptAsStop interrupt;
  ConsoleObserver observer(state);
  state.StopRequested = false;
  Search(options.method, state, file, observer);
}

/// Searches FILE and returns the NUMBER operand, which must name one of the
/// finds (else UsageError).
int SearchForChosenFind(const Options& options, ScanState& state) {
  const std::string& file = options.operands[0];
  const int number = ParseWaveNumber(options.operands[1]);
  RunSearch(options, state, file);
  const int count = state.Waves.WaveCount();
  if (number < 1 || number > count) {
    throw UsageError("NUMBER must be between 1 and " + std::to_string(count) + " (the finds in " +
                     file + "), got " + std::to_string(number));
  }
  return number;
}

Json ErrorJson(const std::optional<Error>& error) {
  if (!error) return nullptr;
  const auto code = error->Code();
  return {{"kind", KindName(error->Kind())},
          {"code", code ? Json(*code) : Json(nullptr)},
          {"text", MessageText(error->what())}};
}

/// details: empty without --details, else one per offset.
void PrintJson(std::ostream& out, const Options& options, const WaveTable& waves,
               const std::vector<std::int64_t>& offsets, const std::vector<FindDetails>& details,
               const std::optional<Error>& error) {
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
                    {"error", ErrorJson(error)}};
  out << JsonLine(report) << "\n";
}

void PrintText(std::ostream& out, const Options& options, const WaveTable& waves,
               const std::vector<std::int64_t>& offsets, const std::vector<FindDetails>& details) {
  out << options.operands[0] << ": " << waves.WaveCount()
      << (waves.WaveCount() == 1 ? " find" : " finds") << " (" << MethodName(options.method)
      << " search)\n";
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    out << "  " << i + 1 << "\toffset " << offsets[i];
    if (!details.empty()) out << "\t" << DetailColumns(details[i]);
    out << "\n";
  }
}

}  // namespace

int RunScan(const Options& options, std::ostream& out, std::ostream& err) {
  ScanState state;
  std::optional<Error> failure;
  try {
    RunSearch(options, state, options.operands[0]);
  } catch (const Error& error) {
    failure = error;
  }
  const std::vector<std::int64_t> offsets = StoredOffsets(state.Waves);
  const std::vector<FindDetails> details = options.details
                                               ? DescribeForReport(options.operands[0], offsets)
                                               : std::vector<FindDetails>{};
  if (options.json) {
    PrintJson(out, options, state.Waves, offsets, details, failure);
  } else {
    PrintText(out, options, state.Waves, offsets, details);
  }
  if (failure) {
    err << "tolvane-cli: " << MessageText(failure->what()) << "\n";
    return 1;
  }
  return 0;
}

int RunExtract(const Options& options, std::ostream& out) {
  const std::string& file = options.operands[0];
  const std::string& dest = options.operands[2];
  ScanState state;
  const int number = SearchForChosenFind(options, state);
  ExtractChunk(state, file, number, dest);
  struct stat written {};
  ::stat(dest.c_str(), &written);
  out << "find " << number << " at offset " << state.Waves.WavePositions(number) << " -> " << dest
      << " (" << written.st_size << " bytes)\n";
  return 0;
}

int RunPlay(const Options& options, std::ostream& out) {
  const std::string& file = options.operands[0];
  ScanState state;
  const int number = SearchForChosenFind(options, state);
  // From here on Ctrl-C ends the playback, never the program, so that the
  // copy is always deleted.
  const InterruptAsStop interrupt;
  const TempFile copy("tolvane-play-");
  ExtractChunk(state, file, number, copy.Path());
  MediaPlayer player;
  player.SetFileName(copy.Path());
  player.Open();
  out << "playing find " << number << " at offset " << state.Waves.WavePositions(number)
      << std::endl;
  player.Play();
  while (!player.Finished() && !InterruptAsStop::Requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

}  // namespace tolvane::cli
