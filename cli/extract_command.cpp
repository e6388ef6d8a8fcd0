// extract FILE NUMBER DEST: one find copied out, found with the table or,
// with --unlimited, by a search that ends at it.
#include <functional>
#include <optional>

#include "commands.h"
#include "interrupt_as_stop.h"
#include "repair_report.h"
#include "scan/errors.h"
#include "scan/extract_chunk.h"
#include "scan/repair_find.h"
#include "scan/search.h"
#include "search_for_finds.h"

namespace tolvane::cli {
namespace {

/// Remembers where find number lies and ends the search there.
class ChosenFind final : public FindSink {
 public:
  explicit ChosenFind(std::uint64_t number) : number_(number) {}

  void Begin(std::int64_t) override {}
  std::uint64_t Count(std::int64_t) override { return ++count_; }
  bool Keep(std::uint64_t number, std::int64_t offset) override {
    if (number == number_) offset_ = offset;
    return number < number_;
  }
  std::uint64_t Count() const { return count_; }
  /// Where the find lies, once the search has met it.
  std::optional<std::int64_t> Offset() const { return offset_; }

 private:
  const std::uint64_t number_;
  std::uint64_t count_ = 0;
  std::optional<std::int64_t> offset_;
};

/// The offset of find number, or nothing when the search ended before it.
std::optional<std::int64_t> LocateFind(const Options& options, ScanState& state,
                                       std::uint64_t number, std::uint64_t& finds) {
  ChosenFind chosen(number);
  SearchUnlimited(options, state, chosen);
  finds = chosen.Count();
  return chosen.Offset();
}

/// Saves the find at offset to DEST, repaired with --repair, and says so on
/// out; copy saves it as it is and returns the bytes written.
void SaveChosenFind(const Options& options, ScanState& state, int number, std::int64_t offset,
                    const std::function<std::int64_t()>& copy, std::ostream& out) {
  const std::string& dest = options.operands[2];
  std::optional<RepairSizes> repair;
  if (options.repair) {
    repair = ExtractRepairedAt(state, options.operands[0], offset, dest, &state.StopRequested);
  }
  const std::int64_t bytes = repair ? repair->sizeAfter : copy();
  out << "find " << number << " at offset " << offset << " -> " << Printable(dest) << " (" << bytes
      << " bytes)\n";
  if (repair) out << RepairText(*repair) << "\n";
}

int ExtractWithTable(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  const std::string& dest = options.operands[2];
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  const int number = SearchForChosenFind(options, state, err);
  SaveChosenFind(
      options, state, number, state.Waves.WavePositions(number),
      [&] { return ExtractChunk(state, file, number, dest, &state.StopRequested); }, out);
  return Flushed(out, err, 0);
}

int ExtractUnlimited(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  const std::string& dest = options.operands[2];
  const int number = ParseWaveNumber(options.operands[1]);
  if (number < 1) throw UsageError("NUMBER must be 1 or more, got " + std::to_string(number));
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  std::uint64_t finds = 0;
  const std::optional<std::int64_t> offset =
      LocateFind(options, state, static_cast<std::uint64_t>(number), finds);
  if (InterruptAsStop::Requested()) throw Interrupted();
  if (!offset) {
    throw UsageError("NUMBER must be between 1 and " + std::to_string(finds) + " (the finds in " +
                     Printable(file) + "), got " + std::to_string(number));
  }
  SaveChosenFind(
      options, state, number, *offset,
      [&] {
        return ExtractChunkAt(state, file, *offset, kUnlimitedRules.length, dest,
                              &state.StopRequested);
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
