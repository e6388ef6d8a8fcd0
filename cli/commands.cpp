#include "commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "console_observer.h"
#include "json.h"
#include "scan/errors.h"
#include "scan/extract_chunk.h"

namespace tolvane::cli {
namespace {

/// Runs the chosen search with Ctrl-C as the stop request.
void RunSearch(const Options& options, ScanState& state, const std::string& file) {
  InterruptAsStop interrupt;
  ConsoleObserver observer(state);
  state.StopRequested = false;
  Search(options.method, state, file, observer);
}

/// Entries 1 to min(count, MaxWaves), as the search left them.
int StoredFinds(const WaveTable& waves) { return std::min<int>(waves.WaveCount(), MaxWaves); }

void PrintJson(std::ostream& out, const Options& options, const WaveTable& waves,
               const std::optional<Error>& error) {
  const std::string& file = options.operands[0];
  out << "{\"file\": " << JsonString(file) << ", \"method\": \"" << MethodName(options.method)
      << "\", \"count\": " << waves.WaveCount() << ", \"finds\": [";
  for (int n = 1; n <= StoredFinds(waves); ++n) {
    out << (n > 1 ? ", " : "") << "{\"number\": " << n << ", \"offset\": " << waves.WavePositions(n)
        << "}";
  }
  out << "], \"error\": ";
  if (!error) {
    out << "null";
  } else {
    out << "{\"kind\": \"" << KindName(error->Kind()) << "\", \"code\": ";
    if (const auto code = error->Code()) {
      out << *code;
    } else {
      out << "null";
    }
    out << ", \"text\": " << JsonString(MessageText(error->what())) << "}";
  }
  out << "}\n";
}

void PrintText(std::ostream& out, const Options& options, const WaveTable& waves) {
  out << options.operands[0] << ": " << waves.WaveCount() << (waves.WaveCount() == 1 ? " find" : " finds")
      << " (" << MethodName(options.method) << " search)\n";
  for (int n = 1; n <= StoredFinds(waves); ++n) {
    out << "  " << n << "\toffset " << waves.WavePositions(n) << "\n";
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
  if (options.json) {
    PrintJson(out, options, state.Waves, failure);
  } else {
    PrintText(out, options, state.Waves);
  }
  if (failure) {
    err << "tolvane-cli: " << MessageText(failure->what()) << "\n";
    return 1;
  }
  return 0;
}

int RunExtract(const Options& options, std::ostream& out) {
  const std::string& file = options.operands[0];
  const int number = ParseWaveNumber(options.operands[1]);
  const std::string& dest = options.operands[2];
  ScanState state;
  RunSearch(options, state, file);
  const int count = state.Waves.WaveCount();
  if (number < 1 || number > count) {
    throw UsageError("NUMBER must be between 1 and " + std::to_string(count) + " (the finds in " +
                     file + "), got " + std::to_string(number));
  }
  ExtractChunk(state, file, number, dest);
  struct stat written {};
  ::stat(dest.c_str(), &written);
  out << "find " << number << " at offset " << state.Waves.WavePositions(number) << " -> " << dest
      << " (" << written.st_size << " bytes)\n";
  return 0;
}

}  // namespace tolvane::cli
