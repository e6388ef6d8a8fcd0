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

/// Saves the find at place to DEST, decoded with --as-wav, repaired with
/// --repair where a repair applies, and says so on out; copy saves it as it
/// is and returns the bytes written.
void SaveChosenFind(const Options& options, ScanState& state, const FindPlace& place,
                    const std::function<std::int64_t()>& copy, std::ostream& out) {
  const std::string& dest = options.operands[2];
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
  out << "find " << place.number << " at " << PlaceText(place.offset, place.layers) << " -> "
      << Printable(dest) << " (" << bytes << " bytes)\n";
  if (repair) out << RepairText(*repair) << "\n";
}

int ExtractWithTable(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  const std::string& dest = options.operands[2];
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  const int number = SearchForChosenFind(options, state, err);
  SaveChosenFind(
      options, state, {number, state.Waves.WavePositions(number), std::nullopt, {}},
      [&] { return ExtractChunk(state, file, number, dest, &state.StopRequested); }, out);
  return Flushed(out, err, 0);
}

int ExtractUnlimited(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  const std::string& dest = options.operands[2];
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  const FindPlace place = LocateFind(options, state, ParseWaveNumber(options.operands[1]));
  const SearchPlugins plugins(options.Choice());
  SaveChosenFind(
      options, state, place,
      [&] {
        return ExtractChunkAt(state, file, place, kUnlimitedRules.length, dest,
                              &state.StopRequested, &plugins.AllUnpackers());
      },
      out);
  return Flushed(out, err, 0);
}

}  // namespace

int RunExtract(const Options& options, std::ostream& out, std::ostream& err) {
  return options.unlimited ? ExtractUnlimited(options, out, err)
                           : ExtractWithTable(options, out, err);
}

}  // namespace tolvane::cli
