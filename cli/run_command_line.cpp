/*
 * Parses the arguments, calls the runner they select and returns its status unchanged, or turns an
 * exception from either into a message on err and a status. The handlers go from specific to
 * general because the first match wins: UsageError, for one, is also a std::exception.
 */
#include "run_command_line.h"

#include <exception>
#include <new>
#include <optional>

#include "base/errors.h"
#include "command_line.h"
#include "commands.h"
#include "scan_outcome.h"

namespace tolvane::cli {

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Declared outside the try so that the handlers can still read it.
  std::optional<Options> options;
  try {
    options = ParseOptions(args);
    return options->run(*options, out, err);
  } catch (const UsageError& error) {
    err << "tolvane-cli: " << error.what() << "\n" << UsageText();
    return 2;
  } catch (const Error& error) {
    err << "tolvane-cli: " << MessageText(error.what()) << "\n"
        << "tolvane-cli: " << Explain(error, FilesOf(*options)) << "\n";
    NoteUnlimited(err, error.Kind() == ErrorKind::Overflow && options->Limited(), 0);
    return 1;
  } catch (const Interrupted&) {
    err << "tolvane-cli: stopped; nothing was written\n";
    return kStoppedStatus;
  } catch (const std::bad_alloc&) {
    err << "tolvane-cli: " << MessageText(OutOfMemoryError().what()) << "\n";
    return 1;
  } catch (const std::exception& error) {
    err << "tolvane-cli: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace tolvane::cli
