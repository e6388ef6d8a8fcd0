/*
 * Parses a comma-separated list into ranges and answers whether a number is among them.
 * ParseNumberList checks each item and hands the ranges on as written; the FindNumbers constructor
 * sorts and merges them. Contains relies on that order and on the gaps between ranges.
 */
#include "find_numbers.h"

#include <algorithm>
#include <charconv>

#include "options.h"

namespace tolvane::cli {
namespace {

/// A find number of a --numbers list, 1 to highest.
int ParseListNumber(const std::string& text, const std::string& list, int highest) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the end check refuses "7x"; a
  // number too large for int comes back as an error.
  if (text.empty() || text[0] == '-' || text[0] == '+' || error != std::errc() ||
      end != text.data() + text.size()) {
    throw UsageError("--numbers takes numbers and ranges such as 1,4,7-9, got '" + list + "'");
  }
  if (value < 1 || value > highest) {
    throw UsageError("--numbers: finds are numbered 1 to " + std::to_string(highest) + ", got " +
                     text);
  }
  return value;
}

}  // namespace

FindNumbers::FindNumbers(std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const Range& a, const Range& b) { return a.first < b.first; });
  for (const Range& range : ranges) {
    // Adjacent ranges merge too; last + 1 cannot overflow below INT_MAX.
    if (!ranges_.empty() && range.first - 1 <= ranges_.back().last) {
      // The max keeps a range that encloses the next: 1-9 followed by 3-4 stays 1-9.
      ranges_.back().last = std::max(ranges_.back().last, range.last);
    } else {
      ranges_.push_back(range);
    }
  }
}

bool FindNumbers::Contains(std::uint64_t number) const {
  // Finds the first range starting above number, so only the one before it can hold number. With
  // 1-3 and 7-9, 5 lands on 7-9 and fails against the 3 before it; 0 has no range before it.
  const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), number,
                                      [](std::uint64_t n, const Range& range) {
                                        return n < static_cast<std::uint64_t>(range.first);
                                      });
  return after != ranges_.begin() && number <= static_cast<std::uint64_t>(std::prev(after)->last);
}

FindNumbers ParseNumberList(const std::string& text, int highest) {
  std::vector<FindNumbers::Range> ranges;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    // Searching from the second character leaves "-3" whole, for ParseListNumber to refuse. An
    // empty item, as after the comma in "1,", is refused there too.
    const std::size_t dash = item.find('-', 1);
    const int first = ParseListNumber(item.substr(0, dash), text, highest);
    const int last =
        dash == std::string::npos ? first : ParseListNumber(item.substr(dash + 1), text, highest);
    if (last < first) {
      throw UsageError("--numbers: the range " + item + " runs backwards");
    }
    ranges.push_back({first, last});
    if (comma == text.size()) break;
    start = comma + 1;
  }
  return FindNumbers(std::move(ranges));
}

}  // namespace tolvane::cli
