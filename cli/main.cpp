// tolvane-cli: the command-line driver over the core, for scripts and batch work.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "run_command_line.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with EFBIG, an error the
  // copy reports and undoes, instead of the signal ending the program
  // with a half-written temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  return tolvane::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                      std::cerr);
}
