// Runs a program as a child process and collects what it printed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace tolvane::testing {

struct ProgramResult {
  int status = -1;  // the exit status; -1 when the child was killed by a signal
  std::string out;
  std::string err;
  /// The child's peak resident memory in KiB (wait4's ru_maxrss): the
  /// larger of the program's own and this process's at the fork, so an
  /// upper bound of the program's.
  std::int64_t peakKib = 0;
};

/// Variables set for the child only, on top of the current environment.
using ChildEnvironment = std::vector<std::pair<std::string, std::string>>;

/// A program (a path, or a name looked up in PATH) started with args, its
/// output going to files.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::vector<std::string>& args,
                 const ChildEnvironment& env = {});
  /// Kills and reaps the child if Wait() has not.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  void Signal(int signal) const;
  /// What the child has written to stdout so far.
  std::string OutSoFar() const;
  ProgramResult Wait();

 private:
  TempDir dir_;
  pid_t child_ = -1;
};

/// Runs the program to its end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ChildEnvironment& env = {});

}  // namespace tolvane::testing
