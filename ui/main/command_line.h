// The window program's command line: tolvane [FILE], tolvane --help | --version.
// Read before the application object exists, so that the answers that end
// the program need no display.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tolvane {

struct StartRequest {
  /// Set when the program ends without a window: 0 after --help or
  /// --version, 2 after wrong usage.
  std::optional<int> exitStatus;
  /// The file to open at start, as given (the file system's encoding).
  std::optional<std::string> file;
};

/// Reads args (argv without the program's name). --help and --version print
/// to out; an unknown option or a second FILE is reported on err with the
/// usage text. "--" ends the options, so a FILE may begin with "-". Qt's own
/// options (-platform, -style, ...) are unknown options here: the program
/// takes Qt's settings from its environment variables only.
StartRequest ReadCommandLine(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err);

}  // namespace tolvane
