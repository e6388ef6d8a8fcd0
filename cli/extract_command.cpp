// extract FILE NUMBER DEST: one find copied out, found with the table or,
// with --unlimited, by a search that ends at it.
#include "commands.h"
#include "interrupt_as_stop.h"
#include "scan/errors.h"
#include "scan/extract_chunk.h"
#include "search_for_finds.h"

namespace tolvane::cli {
namespace {

int ExtractWithTable(const Options& options, std::ostream& out, std::ostream& err) {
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

int ExtractUnlimited(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  const std::string& dest = options.operands[2];
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  const int number = ParseWaveNumber(options.operands[1]);
  const FindPlace place = LocateFind(options, state, number);
  const std::int64_t bytes =
      ExtractChunkAt(state, file, place, kUnlimitedRules.length, dest, &state.StopRequested);
  out << "find " << number << " at offset " << place.offset << " -> " << Printable(dest) << " ("
      << bytes << " bytes)\n";
  return Flushed(out, err, 0);
}

}  // namespace

int RunExtract(const Options& options, std::ostream& out, std::ostream& err) {
  return options.unlimited ? ExtractUnlimited(options, out, err)
                           : ExtractWithTable(options, out, err);
}

}  // namespace tolvane::cli
