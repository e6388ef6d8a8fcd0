// tolvane-cli from its arguments to its exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tolvane::cli {

/// Parses args (without the program's name), runs what they ask for, and
/// reports on err whatever error ends it: the one place that turns errors
/// into exit statuses (2 wrong usage, with the usage text; 1 a failure;
/// 130 stopped by a signal).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tolvane::cli
