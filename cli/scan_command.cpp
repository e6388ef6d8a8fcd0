// scan: one search, its finds listed from the table (text or JSON) or, with
// --unlimited, each the moment it is found.
#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

#include "commands.h"
#include "console_observer.h"
#include "find_report.h"
#include "finds/find_place.h"
#include "folder_runs.h"
#include "interrupt_as_stop.h"
#include "json.h"
#include "scan_outcome.h"
#include "search_for_finds.h"
#include "stream_tally.h"

namespace tolvane::cli {
namespace {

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
  const Json report{{"file", ShownName(options.operands[0])},
                    {"method", MethodName(options.method)},
                    {"count", waves.WaveCount()},
                    {"finds", std::move(finds)},
                    {"error", FailureJson(failure)},
                    {"stopped", stopped}};
  out << JsonLine(report) << "\n";
}

void PrintText(std::ostream& out, const Options& options, const WaveTable& waves,
               const std::vector<std::int64_t>& offsets, const std::vector<FindDetails>& details) {
  out << ShownName(options.operands[0]) << ": " << waves.WaveCount()
      << (waves.WaveCount() == 1 ? " find" : " finds") << " (" << MethodName(options.method)
      << " search)\n";
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    out << "  " << i + 1 << "\toffset " << offsets[i];
    if (!details.empty()) out << "\t" << DetailColumns(details[i]);
    out << "\n";
  }
}

/// The streams of an address, outermost first, as scan-lines.schema.json
/// gives them.
Json LayersJson(const StreamLayers& layers) {
  Json all = Json::array();
  for (const StreamLayer& layer : layers) {
    Json one{{"offset", layer.offset}, {"codec", layer.codec}};
    if (layer.member) one["member"] = *layer.member;
    all.push_back(std::move(one));
  }
  return all;
}

/// Writes each find to out the moment it is found; holds nothing but the count.
class StreamedFinds final : public FindSink {
 public:
  /// details: the searched file's name, for --details; else empty; it is
  /// read only while it is the file the search opened (searched, as the
  /// search sets it). folder: whether the file is one of a folder's, which
  /// each find then names. limits: those of the deep search (--depth,
  /// --total-cap); everyStream: whether text lists the streams without finds
  /// too (--streams).
  StreamedFinds(std::ostream& out, bool jsonl, std::string details,
                const std::optional<FileIdentity>& searched, const std::string& file, bool folder,
                const DeepLimits& limits, bool everyStream)
      : out_(out),
        jsonl_(jsonl),
        limits_(limits),
        everyStream_(everyStream),
        details_(std::move(details)),
        searched_(searched),
        textLead_(folder ? ShownName(file) + "\t" : "  "),
        waveLead_(!jsonl   ? textLead_
                  : folder ? "{\"file\": " + JsonLine(Json(ShownName(file))) + ", \"number\": "
                           : "{\"number\": "),
        folderFile_(folder ? std::optional<std::string>(ShownName(file)) : std::nullopt) {}

  void Begin(std::int64_t size) override { total_ = limits_.TotalFor(size); }
  std::uint64_t Count(std::int64_t) override { return ++count_; }
  /// Ends the search when standard output refuses the find: going on would
  /// only search for nothing.
  bool Keep(std::uint64_t number, const Find& find) override {
    if (find.extent != nullptr) return KeepSound(number, find);
    // Formatted by hand, in the form JsonLine() gives, and written in one
    // piece: millions of these are worth no JSON value or stream insertion each.
    char line[64];
    char* end = line;
    const auto put = [&](std::string_view text) { end = std::copy(text.begin(), text.end(), end); };
    const auto putNumber = [&](auto value) {
      end = std::to_chars(end, line + sizeof line, value).ptr;
    };
    putNumber(number);
    put(jsonl_ ? ", \"offset\": " : "\toffset ");
    putNumber(find.offset);
    put(jsonl_ ? "}\n" : "\n");
    out_ << waveLead_;
    return static_cast<bool>(out_.write(line, end - line));
  }
  std::uint64_t Count() const { return count_; }
  /// Every stream met, by how it went.
  const StreamTally& Streams() const { return all_; }
  /// In text, one line for the streams not listed (without finds, not
  /// decoded whole), when there are any.
  void WriteStreamsWithoutFinds() {
    if (withoutFinds_.Empty()) return;
    out_ << textLead_
         << "-\tstreams without finds that did not decode whole: " << withoutFinds_.Reasons()
         << "; --streams lists them\n";
  }

  /// Streams that decoded whole are not listed: their finds say where they
  /// are. In text, those without finds are only counted, unless every
  /// stream is asked for; one too deep to be searched, and one the search's
  /// total ended or left unread, always has its line, which says how to
  /// reach it.
  void Stream(const StreamReport& report) override {
    all_.Count(report.end);
    const std::string address = LayersText(report.layers);
    const bool holdsFinds = holdingFinds_.erase(address) > 0;
    if (report.end == StreamEnd::Complete) return;
    const bool namesItsLimit = report.end == StreamEnd::TooDeep ||
                               report.end == StreamEnd::TotalCapped ||
                               report.end == StreamEnd::TotalSpent;
    if (!jsonl_ && !everyStream_ && !holdsFinds && !namesItsLimit) {
      withoutFinds_.Count(report.end);
      return;
    }
    const StreamLayer& stream = report.layers.back();
    if (jsonl_) {
      Json line = NewLine();
      line["stream"] = address;
      line["layers"] = LayersJson(report.layers);
      line["codec"] = stream.codec;
      if (stream.member) line["member"] = *stream.member;
      line["decoded"] = report.size;
      line["verdict"] = StreamEndName(report.end);
      out_ << JsonLine(line) << "\n";
    } else if (report.end == StreamEnd::TooDeep) {
      out_ << textLead_ << "-\tstream " << Printable(address) << "\tnot searched: deeper than "
           << limits_.depth << (limits_.depth == 1 ? " stream" : " streams") << "; see --depth\n";
    } else if (report.end == StreamEnd::TotalSpent) {
      out_ << textLead_ << "-\tstream " << Printable(address)
           << "\tnot searched: " << TotalReached() << "\n";
    } else if (report.end == StreamEnd::TotalCapped) {
      out_ << textLead_ << "-\tstream " << Printable(address) << "\t" << report.size
           << " bytes decoded, " << StreamEndName(report.end) << ": " << TotalReached() << "\n";
    } else {
      out_ << textLead_ << "-\tstream " << Printable(address) << "\t" << report.size
           << " bytes decoded, " << StreamEndName(report.end) << "\n";
    }
  }

 private:
  /// A sound of any format: rarer than waves can be, and with more to say.
  bool KeepSound(std::uint64_t number, const Find& find) {
    const SoundExtent& extent = *find.extent;
    const bool deep = find.layers != nullptr && !find.layers->empty();
    const std::string name = NameOf(find);
    if (deep) {
      for (std::size_t depth = 1; depth <= find.layers->size(); ++depth) {
        holdingFinds_.insert(LayersText(StreamLayers(
            find.layers->begin(), find.layers->begin() + static_cast<std::ptrdiff_t>(depth))));
      }
    }
    std::optional<SoundReport> report;
    if (!details_.empty()) {
      // Opened at the first find, once the search has found the file fit to
      // be read (no FIFO, no directory).
      if (!file_) file_ = std::make_shared<WindowReader>(details_, searched_);
      // A find inside a stream is read where the search reads it, during
      // this call only: the decoder keeps nothing of it.
      const std::shared_ptr<ByteSource> bytes =
          deep ? std::shared_ptr<ByteSource>(std::shared_ptr<void>(), find.bytes) : file_;
      report =
          SoundReport{extent.end, extent.doubtful, DescribeSound(bytes, find.offset, extent.size)};
    }
    if (jsonl_) {
      Json line = NewLine();
      line["number"] = number;
      line["offset"] = find.offset;
      if (deep) {
        line["address"] = AddressText(*find.layers, find.offset);
        line["layers"] = LayersJson(*find.layers);
      }
      line["format"] = FormatName(find.format);
      line["size"] = extent.size;
      line["end"] = SoundEndName(extent.end);
      if (!extent.codec.empty()) line["codec"] = extent.codec;
      if (!name.empty()) line["name"] = name;
      if (!extent.notes.empty()) line["notes"] = extent.notes;
      if (report) AddSoundDetails(line, *report);
      out_ << JsonLine(line) << "\n";
    } else {
      out_ << textLead_ << number
           << (deep ? "\taddress " + Printable(AddressText(*find.layers, find.offset))
                    : "\toffset " + std::to_string(find.offset))
           << "\t" << FormatName(find.format) << (extent.codec.empty() ? "" : " " + extent.codec)
           << "\t" << extent.size << " bytes"
           << (extent.end == SoundEnd::Exact ? "" : std::string(", ") + SoundEndName(extent.end));
      if (!name.empty()) out_ << "\tname " << Printable(name);
      if (report) out_ << "\t" << SoundDetailColumns(*report);
      for (const std::string& note : extent.notes) out_ << "; " << Printable(note);
      if (report && !report->facts.playable) out_ << "; " << Printable(report->facts.reason);
      out_ << "\n";
    }
    return static_cast<bool>(out_);
  }

  /// Why a stream ended or was not read once the file's streams had
  /// decoded all they may, and how to let them decode more.
  std::string TotalReached() const {
    return "the file's streams decoded " + std::to_string(total_) +
           " bytes, the most for its size (" + std::to_string(limits_.totalPerInputByte) +
           " times it, at least --total-cap); see --total-cap";
  }

  /// A JSON line's first member: the file, when it is one of a folder's.
  Json NewLine() const {
    Json line = Json::object();
    if (folderFile_) line["file"] = *folderFile_;
    return line;
  }

  std::ostream& out_;
  const bool jsonl_;
  const DeepLimits limits_;
  /// The decoded bytes the streams of the file may give.
  std::int64_t total_ = 0;
  const bool everyStream_;
  const std::string details_;
  const std::optional<FileIdentity>& searched_;
  /// What a text line starts with: the file, when it is one of a folder's.
  const std::string textLead_;
  /// The start of a wave's line, up to its number.
  const std::string waveLead_;
  const std::optional<std::string> folderFile_;
  std::shared_ptr<WindowReader> file_;
  std::uint64_t count_ = 0;
  StreamTally all_;
  StreamTally withoutFinds_;
  /// The addresses of the streams met that hold a find and are not yet
  /// reported: a stream is reported after the finds inside it.
  std::set<std::string> holdingFinds_;
};

int ScanFile(const Options& options, ScanState& state, std::ostream& out, std::ostream& err) {
  StreamedFinds finds(out, options.jsonl, options.details ? options.operands[0] : "",
                      state.Searched, options.operands[0], !options.folder.empty(),
                      options.Choice().deep.value_or(DeepLimits{}), options.streams);
  const std::optional<Failure> failure =
      Attempt([&] { SearchUnlimited(options, state, finds); }, options, state.Waves);
  if (!out) return Flushed(out, err, 1);
  const bool stopped = state.StopRequested;
  const std::string& file = options.operands[0];
  if (options.jsonl) {
    Json summary{{"file", ShownName(file)},
                 {"method", MethodName(options.method)},
                 {"count", finds.Count()},
                 {"error", FailureJson(failure)},
                 {"stopped", stopped}};
    if (options.deep) summary["streams"] = finds.Streams().ToJson();
    out << JsonLine(summary) << "\n";
  } else if (!failure || finds.Count() > 0) {
    finds.WriteStreamsWithoutFinds();
    out << ShownName(file) << ": " << finds.Count() << (finds.Count() == 1 ? " find" : " finds")
        << " (" << MethodName(options.method) << " search, unlimited)";
    if (!finds.Streams().Empty()) out << "; " << finds.Streams().Text();
    out << "\n";
  }
  return FinishScan(out, err, failure, stopped);
}

}  // namespace

int RunScan(const Options& options, std::ostream& out, std::ostream& err) {
  if (IsFolder(options.operands[0])) {
    // The table is one file's: a folder is searched as --unlimited does.
    if (options.json) throw UsageError("a folder is listed with --jsonl, not --json");
    Options unlimited = options;
    unlimited.unlimited = true;
    return RunUnlimitedScan(unlimited, out, err);
  }
  RequireFile(options);
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  ConsoleObserver observer;
  const std::optional<Failure> failure =
      Attempt([&] { SearchWithTable(options, state, observer); }, options, state.Waves);
  const bool stopped = state.StopRequested;
  const std::vector<std::int64_t> offsets = StoredOffsets(state.Waves);
  const std::vector<FindDetails> details =
      options.details ? DescribeForReport(options.operands[0], offsets, state.Searched)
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

int RunUnlimitedScan(const Options& options, std::ostream& out, std::ostream& err) {
  // What each find is needs the recognizers' extents: the classic search
  // leaves that to the table's --details.
  if (options.details && !options.FindsSounds()) {
    throw UsageError("--details needs the table or --formats");
  }
  if (options.streams && !options.deep) throw UsageError("--streams goes with --deep");
  if (IsFolder(options.operands[0])) return RunForEachFile(options, out, err, &ScanFile);
  RequireFile(options);
  ScanState state;
  const InterruptAsStop interrupt(&state.StopRequested);
  return ScanFile(options, state, out, err);
}

}  // namespace tolvane::cli
