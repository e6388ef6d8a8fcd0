// The finds that `extract --numbers LIST` names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/wave_table.h"

namespace tolvane::cli {

/// A set of find numbers held as ranges, so that its size does not grow with
/// the numbers it holds: "1-2000000000" costs what "1" does.
class FindNumbers {
 public:
  /// first to last, both included.
  struct Range {
    int first;
    int last;
    bool operator==(const Range&) const = default;
  };

  FindNumbers() = default;
  /// ranges in any order, overlapping or not; each first <= last.
  explicit FindNumbers(std::vector<Range> ranges);

  bool Empty() const { return ranges_.empty(); }
  /// The ranges ascending, overlapping and adjacent ones merged.
  const std::vector<Range>& Ranges() const { return ranges_; }
  /// The largest number held; the set must not be empty.
  int Highest() const { return ranges_.back().last; }
  bool Contains(std::uint64_t number) const;

 private:
  std::vector<Range> ranges_;
};

/// A --numbers list: "1,4,7-9" holds 1, 4, 7, 8 and 9. Items are decimal
/// numbers from 1 to highest (the table's MaxWaves unless told) or ranges a-b
/// with a <= b, separated by single commas; anything else raises UsageError.
FindNumbers ParseNumberList(const std::string& text, int highest = MaxWaves);

}  // namespace tolvane::cli
