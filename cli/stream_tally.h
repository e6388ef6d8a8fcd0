// How the streams of a deep search went, counted for a run's summary: how
// many were searched whole, capped, damaged or not searched, and why.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "json.h"
#include "plugin/stream_end.h"

namespace tolvane::cli {

class StreamTally {
 public:
  void Count(StreamEnd end) { ++byEnd_[end]; }
  bool Empty() const { return byEnd_.empty(); }

  /// {"whole": N, "capped": N, "damaged": N, "notSearched": N, "reasons":
  /// {verdict: N, ...}}, the reasons being the verdicts of the streams that
  /// did not decode whole.
  Json ToJson() const;
  /// "3 streams: 1 searched whole, 1 capped (1 expansion capped), 1 not
  /// searched (1 too deep)": the kinds met, each with its reasons.
  std::string Text() const;
  /// "2 truncated, 1 too deep": the verdicts counted, in their order.
  std::string Reasons() const;

 private:
  std::map<StreamEnd, std::uint64_t> byEnd_;
};

}  // namespace tolvane::cli
