// The command line of tolvane-cli.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "scan/search.h"
#include "scan/wave_table.h"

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
  std::vector<int> numbers;
  bool force = false;
  bool details = false;    // scan --details
  bool unlimited = false;  // scan and extract --unlimited
  bool jsonl = false;      // scan --unlimited --jsonl
  std::vector<std::string> operands;

  /// Whether extract saves several finds into a directory.
  bool ExtractsSeveral() const { return all || !numbers.empty(); }
};

/// Parses argv; raises UsageError for anything it does not understand.
Options ParseOptions(const std::vector<std::string>& args);

/// A wave number operand: a decimal integer, else UsageError.
int ParseWaveNumber(const std::string& text);

/// A --numbers list: "1,4,7-9" gives 1, 4, 7, 8, 9, ascending, each once.
/// Items are decimal numbers from 1 to highest (the table's MaxWaves unless
/// told) or ranges a-b with a <= b, separated by single commas; anything
/// else raises UsageError.
std::vector<int> ParseNumberList(const std::string& text, int highest = MaxWaves);

const char* MethodName(SearchMethod method);

extern const char* const kUsage;

}  // namespace tolvane::cli
