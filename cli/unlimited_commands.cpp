/*
 * Runs the scan and extract commands without storing finds in the table. Each passes its own
 * FindSink to SearchUnlimited: one prints finds as they arrive, the other counts up to the wanted
 * one. Both sinks cut a search short by throwing a type that is caught in this code, apart from
 * the search's own errors. A signal goes through state.StopRequested instead, and the commands
 * look at the stop once the search has returned.
 */
#include "unlimited_commands.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "commands.h"
#include "console_observer.h"
#include "explain.h"
#include "interrupt_as_stop.h"
#include "json.h"
#include "scan/errors.h"
#include "scan/extract_chunk.h"
#include "scan/search.h"
#include "scan_outcome.h"
#include "source_check.h"

namespace tolvane::cli {
namespace {

/// Standard output refused a find: going on would only search for nothing.
class OutputClosed : public std::exception {};

/// Writes each find to out the moment it is found; holds nothing but the count.
class StreamedFinds final : public FindSink {
 public:
  StreamedFinds(std::ostream& out, bool jsonl) : out_(out), jsonl_(jsonl) {}

  void Begin(std::int64_t) override {}
  std::uint64_t Count(std::int64_t) override { return ++count_; }
  void Keep(std::uint64_t number, std::int64_t offset) override {
    // Formatted by hand, in the form JsonLine() gives, and written in one
    // piece: millions of these are worth no JSON value or stream insertion each.
    char line[96];
    // put does not check for room, so the pieces must fit the buffer. The longest JSON line takes
    // 65 of the 96 characters: 25 of fixed text and two numbers of up to 20 each.
    char* end = line;
    const auto put = [&](std::string_view text) { end = std::copy(text.begin(), text.end(), end); };
    const auto putNumber = [&](auto value) {
      end = std::to_chars(end, line + sizeof line, value).ptr;
    };
    put(jsonl_ ? "{\"number\": " : "  ");
    putNumber(number);
    put(jsonl_ ? ", \"offset\": " : "\toffset ");
    putNumber(offset);
    put(jsonl_ ? "}\n" : "\n");
    // OutputClosed is neither an Error nor a NotAFileError, so it passes through Attempt and
    // reaches RunUnlimitedScan.
    if (!out_.write(line, end - line)) throw OutputClosed();
  }
  std::uint64_t Count() const { return count_; }

 private:
  std::ostream& out_;
  const bool jsonl_;
  std::uint64_t count_ = 0;
};

/// Remembers where find number lies and ends the search there.
class ChosenFind final : public FindSink {
 public:
  /// Raised out of the search once the find has been met.
  struct Reached {};

  explicit ChosenFind(std::uint64_t number) : number_(number) {}

  void Begin(std::int64_t) override {}
  std::uint64_t Count(std::int64_t offset) override {
    // Numbers start at 1. With number_ 3, the third call stores its offset and throws, so Keep is
    // never called for that find and can stay empty.
    if (++count_ == number_) {
      offset_ = offset;
      throw Reached();
    }
    return count_;
  }
  void Keep(std::uint64_t, std::int64_t) override {}
  std::uint64_t Count() const { return count_; }
  std::int64_t Offset() const { return offset_; }

 private:
  const std::uint64_t number_;
  std::uint64_t count_ = 0;
  std::int64_t offset_ = 0;
};

/// The offset of find number, or nothing when the search ended before it.
std::optional<std::int64_t> LocateFind(const Options& options, ScanState& state,
                                       std::uint64_t number, std::uint64_t& finds) {
  ChosenFind chosen(number);
  try {
    SearchUnlimited(options, state, chosen);
  } catch (const ChosenFind::Reached&) {
    // finds is left untouched here; it is set only when nothing is returned, which is the one case
    // where the caller reads it.
    return chosen.Offset();
  }
  finds = chosen.Count();
  return std::nullopt;
}

}  // namespace

void SearchUnlimited(const Options& options, ScanState& state, FindSink& sink) {
  RequireSearchableSource(options.operands[0]);
  ConsoleObserver observer;
  SearchInto(options.method, state, options.operands[0], observer, sink, kUnlimitedRules);
}

int RunUnlimitedScan(const Options& options, std::ostream& out, std::ostream& err) {
  ScanState state;
  // Declared after state, so it is destroyed first and does not outlive the flag it points to.
  const InterruptAsStop interrupt(&state.StopRequested);
  StreamedFinds finds(out, options.jsonl);
  std::optional<Failure> failure;
  try {
    failure = Attempt([&] { SearchUnlimited(options, state, finds); }, options, state.Waves);
  } catch (const OutputClosed&) {
    // No summary or failure text follows, since the output has already refused a write.
    return Flushed(out, err, 1);
  }
  const bool stopped = state.StopRequested;
  const std::string& file = options.operands[0];
  // The JSON summary is written even after a failure, which it carries in its error field. The
  // text line is dropped when the search failed before any find, leaving only the message on err.
  if (options.jsonl) {
    const Json summary{{"file", file},
                       {"method", MethodName(options.method)},
                       {"count", finds.Count()},
                       {"error", FailureJson(failure)},
                       {"stopped", stopped}};
    out << JsonLine(summary) << "\n";
  } else if (!failure || finds.Count() > 0) {
    out << Printable(file) << ": " << finds.Count() << (finds.Count() == 1 ? " find" : " finds")
        << " (" << MethodName(options.method) << " search, unlimited)\n";
  }
  return FinishScan(out, err, failure, stopped);
}

int RunUnlimitedExtract(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.operands[0];
  const std::string& dest = options.operands[2];
  const int number = ParseWaveNumber(options.operands[1]);
  // Tested before the search and before the cast below, which would turn -1 into a huge number and
  // make the whole file be searched in vain.
  if (number < 1) throw UsageError("NUMBER must be 1 or more, got " + std::to_string(number));
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  std::uint64_t finds = 0;
  const std::optional<std::int64_t> offset =
      LocateFind(options, state, static_cast<std::uint64_t>(number), finds);
  // Comes before the test of offset because a stopped search also returns nothing, and its partial
  // count would then be given as the number of finds. It also keeps an interrupted run from
  // starting the extraction.
  if (InterruptAsStop::Requested()) throw Interrupted();
  if (!offset) {
    throw UsageError("NUMBER must be between 1 and " + std::to_string(finds) + " (the finds in " +
                     Printable(file) + "), got " + std::to_string(number));
  }
  const std::int64_t bytes = ExtractChunkAt(state, file, *offset, kUnlimitedRules.length, dest,
                                            &state.StopRequested);
  out << "find " << number << " at offset " << *offset << " -> " << Printable(dest) << " (" << bytes
      << " bytes)\n";
  return Flushed(out, err, 0);
}

}  // namespace tolvane::cli
