// What a command line asks for, as the commands read it.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/sound_format.h"
#include "catalog/search_plugins.h"
#include "engine/search.h"
#include "find_numbers.h"
#include "plugin/deep_search.h"

namespace tolvane::cli {

/// Wrong usage: exit status 2, with the usage text.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandForm;
struct Form;
struct Options;

/// What runs a command line: its exit status; output on out and err.
using Runner = int (*)(const Options& options, std::ostream& out, std::ostream& err);

/// Filled by ParseOptions() (command_line.h) from the declaration.
struct Options {
  /// The command and the form of it the command line has; null for an
  /// action such as --help.
  const CommandForm* command = nullptr;
  const Form* form = nullptr;
  /// The form's function, or the action's.
  Runner run = nullptr;
  SearchMethod method = SearchMethod::Original;
  bool json = false;
  /// extract: every find (--all), or the chosen ones (--numbers), into DIR.
  bool all = false;
  FindNumbers numbers;
  bool force = false;
  bool skipExisting = false;
  /// extract --keep-folders: finds inside archive members saved below
  /// the members' folders in DIR.
  bool keepFolders = false;
  bool details = false;    // scan --details
  bool unlimited = false;  // scan and extract --unlimited
  bool jsonl = false;      // scan --unlimited --jsonl
  /// --formats: the sound formats searched for; any but wave alone turns
  /// the 64-bit engine on, as --unlimited does.
  FormatSet formats = FormatSet::Only(SoundFormat::Wave);
  /// Whether --formats chose them (else --deep chooses every one).
  bool formatsChosen = false;
  /// --deep: streams of compressed data decoded and searched, to depth
  /// streams inside streams (--depth); turns the 64-bit engine on.
  bool deep = false;
  int depth = DeepLimits{}.depth;
  /// --cap: the most bytes one stream decodes to.
  std::int64_t cap = DeepLimits{}.streamOutput;
  /// --total-cap: the least the decoded bytes of all streams of one file
  /// are bounded by (DeepLimits::TotalFor).
  std::int64_t totalCap = DeepLimits{}.total;
  /// --streams: scan's text lists every stream that did not decode whole,
  /// also those that hold no find (else summed up in one line).
  bool streams = false;
  /// A folder as FILE: links below it followed (--follow), files searched
  /// at once (--jobs), and for each file's run, the folder it lies in.
  bool follow = false;
  unsigned jobs = 0;  // 0: not given, as many as there are cores
  std::string folder;
  bool repair = false;  // extract --repair
  bool asWav = false;   // extract --as-wav
  /// As many as the form names, in its order.
  std::vector<std::string> operands;

  /// Whether the table's limits apply and the command has --unlimited to
  /// lift them.
  bool Limited() const;
  /// What the search looks for: --formats, and with --deep the limits of
  /// --depth and --cap.
  SearchChoice Choice() const;
  /// Whether the search is for sounds of the chosen formats, by their
  /// recognizers, rather than the classic one for RIFF WAVE headers.
  bool FindsSounds() const { return Choice().FindsSounds(); }
  /// The operand the form calls name ("DEST"), or "" when it has none.
  std::string Operand(std::string_view name) const;
};

/// A wave number operand: a decimal integer, else UsageError.
int ParseWaveNumber(const std::string& text);

/// --method's value: "original" or "alternate", else UsageError.
SearchMethod ParseMethod(const std::string& name);

const char* MethodName(SearchMethod method);

/// The most streams inside streams --depth allows: memory grows with it.
inline constexpr int kMostDepth = 16;

/// --jobs' value: a whole number from 1 to 256, else UsageError.
unsigned ParseJobs(const std::string& text);

/// --depth's value: a whole number from 1 to kMostDepth, else UsageError.
int ParseDepth(const std::string& text);

/// The value of --cap or --total-cap (option, named in the error): a whole
/// number of bytes, or of KiB, MiB or GiB with the suffix K, M or G; from 1
/// byte to 1 TiB, else UsageError.
std::int64_t ParseCap(const std::string& text, const std::string& option);

/// --formats' value: "all", or format names separated by commas; else
/// UsageError naming the formats there are.
FormatSet ParseFormats(const std::string& list);

}  // namespace tolvane::cli
