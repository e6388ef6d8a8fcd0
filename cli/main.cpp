// tolvane-cli: the command-line driver over the core, for scripts and batch work.
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "scan/errors.h"
#include "scan_outcome.h"
#include "unlimited_commands.h"

int main(int argc, char** argv) {
  using namespace tolvane::cli;
  // Past a file-size limit a write then fails with EFBIG, an error the
  // copy reports and undoes, instead of the signal ending the program
  // with a half-written temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  std::optional<Options> options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options->command == "help") {
      std::cout << kUsage;
      return 0;
    }
    if (options->command == "version") {
      std::cout << "tolvane-cli 0.11\n";
      return 0;
    }
    if (options->command == "play") return RunPlay(*options, std::cout, std::cerr);
    if (options->ExtractsSeveral()) return RunExtractAll(*options, std::cout, std::cerr);
    if (options->unlimited) {
      if (options->command == "scan") return RunUnlimitedScan(*options, std::cout, std::cerr);
      return RunUnlimitedExtract(*options, std::cout, std::cerr);
    }
    if (options->command == "scan") return RunScan(*options, std::cout, std::cerr);
    return RunExtract(*options, std::cout, std::cerr);
  } catch (const UsageError& error) {
    std::cerr << "tolvane-cli: " << error.what() << "\n" << kUsage;
    return 2;
  } catch (const tolvane::Error& error) {
    std::cerr << "tolvane-cli: " << tolvane::MessageText(error.what()) << "\n"
              << "tolvane-cli: " << Explain(error, FilesOf(*options)) << "\n";
    NoteUnlimited(std::cerr,
                  error.Kind() == tolvane::ErrorKind::Overflow && options->command == "extract" &&
                      !options->unlimited,
                  0);
    return 1;
  } catch (const tolvane::Interrupted&) {
    std::cerr << "tolvane-cli: stopped; nothing was written\n";
    return kStoppedStatus;
  } catch (const std::bad_alloc&) {
    std::cerr << "tolvane-cli: " << tolvane::MessageText(tolvane::OutOfMemoryError().what())
              << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "tolvane-cli: " << error.what() << "\n";
    return 1;
  }
}
