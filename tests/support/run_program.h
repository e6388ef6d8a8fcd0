// Runs a program as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace tolvane::testing {

struct ProgramResult {
  int status = -1;  // the exit status; -1 when the child was killed by a signal
  std::string out;
  std::string err;
};

/// Runs program (a path) with args in the current environment and waits for it.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace tolvane::testing
