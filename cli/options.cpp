#include "options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "scan/wave_table.h"

namespace tolvane::cli {

const char* const kUsage =
    "usage: tolvane-cli scan    [--method original|alternate] [--json] [--details] FILE\n"
    "       tolvane-cli scan    --unlimited [--jsonl] [--method original|alternate] FILE\n"
    "       tolvane-cli extract [--unlimited] [--method original|alternate] FILE NUMBER DEST\n"
    "       tolvane-cli extract [--unlimited] [--method original|alternate] [--json]\n"
    "                           [--force] (--all | --numbers LIST) FILE DIR\n"
    "       tolvane-cli play    [--method original|alternate] FILE NUMBER\n"
    "       tolvane-cli --help | --version\n"
    "\n"
    "scan     searches FILE for embedded RIFF chunks and lists the finds\n"
    "extract  searches FILE and copies find NUMBER (1 = the first) to DEST\n"
    "         or, with --all or --numbers, the finds into DIR (made if missing),\n"
    "         each as STEM-NNNN-OFFSET.wav: STEM is FILE's name without its last\n"
    "         extension, NNNN the find's number, OFFSET its offset in hex\n"
    "play     searches FILE and plays find NUMBER to its end (Ctrl-C stops it)\n"
    "--method original   RIFF WAVE headers at every byte position (default)\n"
    "--method alternate  any RIFF chunk, each found chunk's body skipped\n"
    "--json              one JSON object on stdout (extract: the list of files)\n"
    "--details           what each find is: size, form, format, duration, verdict\n"
    "--all               extract every find\n"
    "--numbers LIST      extract the finds LIST names, such as 1,4,7-9\n"
    "--force             replace files of those names in DIR (else nothing is\n"
    "                    written and the names are listed)\n"
    "--unlimited         no table: files and devices of any size, 64-bit offsets,\n"
    "                    every find (scan prints each as it is found, --all saves\n"
    "                    them all); the alternate method reads chunk lengths as\n"
    "                    unsigned 32-bit there\n"
    "--jsonl             with --unlimited: one JSON object per find and a last\n"
    "                    one with the count and the outcome, one per line\n"
    "Exit status: 0 success, 1 the search or copy failed (for several finds: any\n"
    "of them; the others are saved) or the find cannot be played (no audio\n"
    "device, not a wave that can be decoded), 2 wrong usage, 130 stopped by\n"
    "Ctrl-C, SIGTERM or SIGHUP (scan lists the finds so far; extract and play\n"
    "leave nothing behind but the files of several finds already saved).\n";

namespace {

SearchMethod ParseMethod(const std::string& name) {
  if (name == "original") return SearchMethod::Original;
  if (name == "alternate") return SearchMethod::Alternate;
  throw UsageError("unknown method '" + name + "' (original or alternate)");
}

std::size_t OperandCount(const Options& options) {
  if (options.command == "scan") return 1;
  if (options.command == "extract") return options.ExtractsSeveral() ? 2 : 3;
  return 2;  // play
}

}  // namespace

const char* MethodName(SearchMethod method) {
  return method == SearchMethod::Original ? "original" : "alternate";
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  if (args.empty()) throw UsageError("no command given");
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    options.command = "help";
    return options;
  }
  if (args[0] == "--version") {
    options.command = "version";
    return options;
  }
  options.command = args[0];
  if (options.command != "scan" && options.command != "extract" && options.command != "play") {
    throw UsageError("unknown command '" + options.command + "'");
  }
  bool optionsEnded = false;
  // Read once every option is known: --unlimited lifts the table's bound.
  std::optional<std::string> numberList;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json" && options.command != "play") {
      options.json = true;
    } else if (arg == "--all" && options.command == "extract") {
      options.all = true;
    } else if (arg == "--numbers" && options.command == "extract") {
      if (++i == args.size()) throw UsageError("--numbers needs a list such as 1,4,7-9");
      numberList = args[i];
    } else if (arg.starts_with("--numbers=") && options.command == "extract") {
      numberList = arg.substr(10);
    } else if (arg == "--force" && options.command == "extract") {
      options.force = true;
    } else if (arg == "--details" && options.command == "scan") {
      options.details = true;
    } else if (arg == "--unlimited" && options.command != "play") {
      options.unlimited = true;
    } else if (arg == "--jsonl" && options.command == "scan") {
      options.jsonl = true;
    } else if (arg == "--method") {
      if (++i == args.size()) throw UsageError("--method needs a value");
      options.method = ParseMethod(args[i]);
    } else if (arg.starts_with("--method=")) {
      options.method = ParseMethod(arg.substr(9));
    } else {
      throw UsageError("unknown option '" + arg + "' for " + options.command);
    }
  }
  if (numberList) {
    options.numbers = ParseNumberList(
        *numberList, options.unlimited ? std::numeric_limits<int>::max() : MaxWaves);
  }
  if (options.all && !options.numbers.Empty()) {
    throw UsageError("--all and --numbers exclude each other");
  }
  if (options.command == "extract" && !options.ExtractsSeveral() &&
      (options.json || options.force)) {
    throw UsageError("--json and --force go with --all or --numbers");
  }
  if (options.jsonl && !options.unlimited) throw UsageError("--jsonl needs --unlimited");
  // The table's report holds the whole list; a streamed one cannot.
  if (options.unlimited && options.json && options.command == "scan") {
    throw UsageError("--unlimited writes --jsonl, not --json");
  }
  if (options.unlimited && options.details)
    throw UsageError("--details needs the table, not --unlimited");
  const std::size_t wanted = OperandCount(options);
  if (options.operands.size() != wanted) {
    throw UsageError(options.command + " takes " + std::to_string(wanted) + " operand" +
                     (wanted == 1 ? "" : "s") + ", got " + std::to_string(options.operands.size()));
  }
  return options;
}

int ParseWaveNumber(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw UsageError("NUMBER must be a whole number, got '" + text + "'");
  }
  return value;
}

}  // namespace tolvane::cli
