#include "commands.h"

namespace tolvane::cli {

int Flushed(std::ostream& out, std::ostream& err, int status) {
  if (out.flush()) return status;
  err << "tolvane-cli: cannot write to standard output\n";
  return 1;
}

CommandFiles FilesOf(const Options& options) {
  // Several finds have a name each; an error about one is explained with it.
  return {options.operands[0], options.Operand("DEST")};
}

}  // namespace tolvane::cli
