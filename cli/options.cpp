#include "options.h"

#include <charconv>

namespace tolvane::cli {

const char* const kUsage =
    "usage: tolvane-cli scan    [--method original|alternate] [--json] [--details] FILE\n"
    "       tolvane-cli scan    --unlimited [--jsonl] [--method original|alternate] FILE\n"
    "       tolvane-cli extract [--unlimited] [--method original|alternate] FILE NUMBER DEST\n"
    "       tolvane-cli play    [--method original|alternate] FILE NUMBER\n"
    "       tolvane-cli --help | --version\n"
    "\n"
    "scan     searches FILE for embedded RIFF chunks and lists the finds\n"
    "extract  searches FILE and copies find NUMBER (1 = the first) to DEST\n"
    "play     searches FILE and plays find NUMBER to its end (Ctrl-C stops it)\n"
    "--method original   RIFF WAVE headers at every byte position (default)\n"
    "--method alternate  any RIFF chunk, each found chunk's body skipped\n"
    "--json              one JSON object on stdout\n"
    "--details           what each find is: size, form, format, duration, verdict\n"
    "--unlimited         no table: files and devices of any size, 64-bit offsets,\n"
    "                    every find, each printed as it is found; the alternate\n"
    "                    method reads chunk lengths as unsigned 32-bit there\n"
    "--jsonl             with --unlimited: one JSON object per find and a last\n"
    "                    one with the count and the outcome, one per line\n"
    "Exit status: 0 success, 1 the search or copy failed or the find cannot be\n"
    "played (no audio device, not a wave that can be decoded), 2 wrong usage,\n"
    "130 stopped by Ctrl-C, SIGTERM or SIGHUP (scan lists the finds so far;\n"
    "extract and play leave nothing behind).\n";

namespace {

SearchMethod ParseMethod(const std::string& name) {
  if (name == "original") return SearchMethod::Original;
  if (name == "alternate") return SearchMethod::Alternate;
  throw UsageError("unknown method '" + name + "' (original or alternate)");
}

std::size_t OperandCount(const std::string& command) {
  if (command == "scan") return 1;
  if (command == "extract") return 3;
  if (command == "play") return 2;
  throw UsageError("unknown command '" + command + "'");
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
  const std::size_t wanted = OperandCount(options.command);
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json" && options.command == "scan") {
      options.json = true;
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
  if (options.jsonl && !options.unlimited) throw UsageError("--jsonl needs --unlimited");
  // The table's report holds the whole list; a streamed one cannot.
  if (options.unlimited && options.json) throw UsageError("--unlimited writes --jsonl, not --json");
  if (options.unlimited && options.details)
    throw UsageError("--details needs the table, not --unlimited");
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
