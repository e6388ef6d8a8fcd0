/*
 * Turns option and operand texts into checked values and answers questions about the filled
 * Options. The number parsers share one pattern: std::from_chars skips no leading spaces, its end
 * pointer shows whether text was left over, and bad input raises UsageError quoting the rejected
 * text. Choice() then bundles formats and deep limits for the search.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "command_line.h"

namespace tolvane::cli {

bool Options::Limited() const {
  if (command == nullptr || unlimited) return false;
  const std::vector<OptionId> offered = OptionsOf(*command);
  return std::find(offered.begin(), offered.end(), OptionId::Unlimited) != offered.end();
}

// form must not be null here. operands runs parallel to the form's names, so an index found in one
// reads the other.
std::string Options::Operand(std::string_view name) const {
  const auto& names = form->operands;
  const auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? std::string() : operands[at - names.begin()];
}

// A minus sign is accepted and the sign is not checked here: "-3" gives -3, while "3x" and an
// empty text raise UsageError.
int ParseWaveNumber(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw UsageError("NUMBER must be a whole number, got '" + text + "'");
  }
  return value;
}

namespace {

/// text as a whole number from 1 to most, else UsageError naming option.
int CountFrom1(const std::string& text, int most, const char* option) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > most) {
    throw UsageError(std::string(option) + " must be a whole number from 1 to " +
                     std::to_string(most) + ", got '" + text + "'");
  }
  return value;
}

}  // namespace

int ParseDepth(const std::string& text) { return CountFrom1(text, kMostDepth, "--depth"); }

std::int64_t ParseCap(const std::string& text, const std::string& option) {
  constexpr std::int64_t kMostCap = std::int64_t{1} << 40;
  std::int64_t value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  int shift = 0;
  // One character is left unread: K, M and G sit at 0, 1 and 2 in units and give shifts of 10, 20
  // and 30. A lone "K" also gets here, but its parse error rejects it below.
  if (end + 1 == last) {
    const std::string_view units = "KMG";
    const std::size_t unit = units.find(*end);
    shift = unit == std::string_view::npos ? -1 : 10 * (static_cast<int>(unit) + 1);
  } else if (end != last) {
    shift = -1;
  }
  // The limit is shifted down instead of the value up, so the test cannot overflow: for G it is
  // 2^40 >> 30 = 1024, so "1024G" passes and "1025G" fails. shift < 0 must be tested before that,
  // since shifting by a negative count is undefined.
  if (error != std::errc() || shift < 0 || value < 1 || value > kMostCap >> shift) {
    throw UsageError(
        option + " must be a whole number of bytes from 1 to 1T, with K, M or G after "
        "it for KiB, MiB or GiB, got '" +
        text + "'");
  }
  return value << shift;
}

unsigned ParseJobs(const std::string& text) {
  constexpr int kMostJobs = 256;
  return static_cast<unsigned>(CountFrom1(text, kMostJobs, "--jobs"));
}

SearchMethod ParseMethod(const std::string& name) {
  if (name == MethodName(SearchMethod::Original)) return SearchMethod::Original;
  if (name == MethodName(SearchMethod::Alternate)) return SearchMethod::Alternate;
  throw UsageError("unknown method '" + name + "' (original or alternate)");
}

FormatSet ParseFormats(const std::string& list) {
  if (list == "all") return FormatSet::All();
  FormatSet formats;
  std::string_view rest = list;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    const std::optional<SoundFormat> format = FormatNamed(name);
    if (!format) {
      std::string known;
      for (std::size_t i = 0; i < kSoundFormats; ++i) {
        known += std::string(FormatName(static_cast<SoundFormat>(i))) + ", ";
      }
      throw UsageError("--formats: unknown format '" + std::string(name) + "' (" + known +
                       "or all)");
    }
    formats.Add(*format);
    if (comma == std::string_view::npos) return formats;
    rest.remove_prefix(comma + 1);
  }
}

const char* MethodName(SearchMethod method) {
  return method == SearchMethod::Original ? "original" : "alternate";
}

SearchChoice Options::Choice() const {
  SearchChoice choice{formats, std::nullopt};
  // Without --deep the choice carries no deep limits, and depth, cap and totalCap are left out of
  // it.
  if (deep) {
    choice.deep.emplace();
    choice.deep->depth = depth;
    choice.deep->streamOutput = cap;
    choice.deep->total = totalCap;
  }
  return choice;
}

}  // namespace tolvane::cli
