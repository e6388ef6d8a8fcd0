/*
 * Reads the arguments from left to right into a StartRequest. Parse returns at the first option
 * that asks for an answer and throws on wrong usage, which ReadCommandLine turns into a message
 * and status 2. Without arguments both fields stay empty.
 */
#include "command_line.h"

#include <stdexcept>

namespace tolvane {
namespace {

constexpr const char* kUsage =
    "usage: tolvane [FILE]\n"
    "       tolvane --help | --version\n"
    "\n"
    "Finds the sounds hidden in other files, plays them and saves them as .wav.\n"
    "FILE        searched at start, as File > Open does after choosing it\n"
    "--          ends the options, so that FILE may begin with '-'\n"
    "-h, --help  prints this text\n"
    "--version   prints the version\n";

// A type of its own, so that ReadCommandLine() reports wrong usage only and lets other exceptions
// pass.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The file to open, or the exit status of an answer printed to out.
StartRequest Parse(const std::vector<std::string>& args, std::ostream& out) {
  StartRequest request;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    // A lone "-" and an empty argument count as FILE; after "--" everything does, a second "--"
    // included.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (request.file)
        throw UsageError("more than one FILE: '" + *request.file + "', '" + arg + "'");
      request.file = arg;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      out << kUsage;
      // Later arguments are not read: "--help --bad" ends with 0, "--bad --help" with 2.
      return {0, std::nullopt};
    } else if (arg == "--version") {
      out << "tolvane " TOLVANE_VERSION "\n";
      return {0, std::nullopt};
    } else {
      throw UsageError("unknown option '" + arg + "'");
    }
  }
  return request;
}

}  // namespace

StartRequest ReadCommandLine(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err) {
  try {
    return Parse(args, out);
  } catch (const UsageError& error) {
    err << "tolvane: " << error.what() << "\n" << kUsage;
    return {2, std::nullopt};
  }
}

}  // namespace tolvane
