// extract FILE NUMBER DEST: one find copied out, found with the table or,
// with --unlimited, by a search that ends at it.
#include <functional>
#include <optional>

#include "base/errors.h"
#include "commands.h"
#include "engine/layered_source.h"
#include "interrupt_as_stop.h"
#include "media/decoded_wave.h"
#include "repair_report.h"
#include "save/extract_chunk.h"
#include "save/repair_find.h"
#include "search_for_finds.h"

namespace tolvane::cli {
namespace {

/// DEST as the copy takes it: "-" is standard output, as it is open.
Destination DestinationOf(const Options& options) {
  const std::string& dest = options.operands[2];
  return dest == "-" ? Destination::StandardOutput() : Destination(dest);
}

/// Where the line saying what was saved goes: not where the sound went.
std::ostream& ReportTo(const Options& options, std::ostream& out, std::ostream& err) {
  return DestinationOf(options).IsStandardOutput() ? err : out;
}

/// Saves the find at place to DEST, decoded with --as-wav, repaired with
/// --repair where a repair applies, and says so on report; copy saves it as it
/// is and returns the bytes written.
void SaveChosenFind(const Options& options, ScanState& state, const FindPlace& place,
                    const std::function<std::int64_t()>& copy, std::ostream& report) {
  const Destination dest = DestinationOf(options);
  std::optional<RepairSizes> repair;
  std::int64_t bytes = 0;
  if (options.asWav) {
    DecodedWaves decoded(options.operands[0]);
    const SearchPlugins plugins(options.Choice());
    ExtractWith(
        state, options.operands[0], [&] { return place.offset; },
        [&](CheckedFile& source, std::int64_t) {
          std::optional<LayeredSource> layered;
          if (!place.layers.empty()) {
            layered.emplace(source, place.layers, plugins.AllUnpackers(), state.StopRequested);
          }
          bytes = WriteFind(source, place, decoded, dest, AtomicFile::Overwrite::Yes,
                            &state.StopRequested, layered ? &layered->Bytes() : nullptr);
        });
  } else if (options.repair && Repairable(place)) {
    repair =
        ExtractRepairedAt(state, options.operands[0], place.offset, dest, &state.StopRequested);
    bytes = repair->sizeAfter;
  } else {
    bytes = copy();
  }
  report << "find " << place.number << " at " << PlaceText(place.offset, place.layers) << " -> "
         << ShownName(dest.Shown()) << " (" << bytes << " bytes)\n";
  if (repair) report << RepairText(*repair) << "\n";
}

int ExtractWithTable(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  const Destination dest = DestinationOf(options);
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested, OnBrokenPipe::Stop);
  const int number = SearchForChosenFind(options, state, err);
  SaveChosenFind(
      options, state, {number, state.Waves.WavePositions(number), std::nullopt, {}, {}},
      [&] { return ExtractChunk(state, file, number, dest, &state.StopRequested); },
      ReportTo(options, out, err));
  return Flushed(out, err, 0);
}

int ExtractUnlimited(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  const Destination dest = DestinationOf(options);
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested, OnBrokenPipe::Stop);
  const FindPlace place = LocateFind(options, state, ParseWaveNumber(options.operands[1]));
  const SearchPlugins plugins(options.Choice());
  SaveChosenFind(
      options, state, place,
      [&] {
        return ExtractChunkAt(state, file, place, kUnlimitedRules.length, dest,
                              &state.StopRequested, &plugins.AllUnpackers());
      },
      ReportTo(options, out, err));
  return Flushed(out, err, 0);
}

}  // namespace

int RunExtract(const Options& options, std::ostream& out, std::ostream& err) {
  return options.unlimited ? ExtractUnlimited(options, out, err)
                           : ExtractWithTable(options, out, err);
}

}  // namespace tolvane::cli
