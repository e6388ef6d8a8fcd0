// The command line of tolvane-cli.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "find_numbers.h"
#include "scan/search.h"

namespace tolvane::cli {

/// Wrong usage: exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string command;  // "scan", "extract", "play", "help", "version"
  SearchMethod method = SearchMethod::Original;
  bool json = false;
  /// extract: every find (--all), or the chosen ones (--numbers), into DIR.
  bool all = false;
  FindNumbers numbers;
  bool force = false;
  bool details = false;    // scan --details
  bool unlimited = false;  // scan and extract --unlimited
  bool jsonl = false;      // scan --unlimited --jsonl
  std::vector<std::string> operands;

  /// Whether extract saves several finds into a directory.
  bool ExtractsSeveral() const { return all || !numbers.Empty(); }
};

/// Parses argv; raises UsageError for anything it does not understand.
Options ParseOptions(const std::vector<std::string>& args);

/// A wave number operand: a decimal integer, else UsageError.
int ParseWaveNumber(const std::string& text);

const char* MethodName(SearchMethod method);

extern const char* const kUsage;

}  // namespace tolvane::cli
