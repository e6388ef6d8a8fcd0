/*
 * Forks a child whose stdout and stderr go to files in the object's own temporary folder, and
 * reads them back as text. Files instead of pipes mean that the child cannot block on a full pipe
 * while nobody reads. Signal belongs before Wait: afterwards child_ is -1, which kill takes as
 * every process it may signal.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace tolvane::testing {

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const ChildEnvironment& env) {
  const std::string outPath = dir_.Path("out");
  const std::string errPath = dir_.Path("err");
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  // From here the child works on its own copy of memory, so setenv does not touch the parent. If
  // execvp fails, _exit leaves with 127 and runs no destructors, which would otherwise act on the
  // parent's temporary folder too.
  if (child_ == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
}

RunningProgram::~RunningProgram() {
  if (child_ <= 0) return;
  ::kill(child_, SIGKILL);
  ::waitpid(child_, nullptr, 0);
}

void RunningProgram::Signal(int signal) const { ::kill(child_, signal); }

std::string RunningProgram::OutSoFar() const { return ReadText(dir_.Path("out")); }

ProgramResult RunningProgram::Wait() {
  int status = 0;
  struct rusage usage {};
  ::wait4(child_, &status, 0, &usage);
  // The child is reaped, so its number may be reused; -1 keeps the destructor from killing a
  // stranger.
  child_ = -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, OutSoFar(), ReadText(dir_.Path("err")),
          usage.ru_maxrss};
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ChildEnvironment& env) {
  // The result holds copies of the output, made before the temporary object goes and takes its
  // folder along.
  return RunningProgram(program, args, env).Wait();
}

}  // namespace tolvane::testing
