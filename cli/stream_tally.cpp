/*
 * Sorts the end verdicts of streams into four kinds and renders the counts as JSON or as a
 * sentence. KindOf decides the kind, and kKinds supplies the labels and the order for both forms.
 * The counts sit in a map keyed by StreamEnd, so reasons come out in the order of its keys, not in
 * the order they were counted.
 */
#include "stream_tally.h"

#include <array>
#include <optional>
#include <utility>

namespace tolvane::cli {
namespace {

enum class Kind { Whole, Capped, Damaged, NotSearched };

/// Capped: a limit, the disk or a stop ended the decode; damaged: the
/// data did; not searched: it was listed, never read.
Kind KindOf(StreamEnd end) {
  switch (end) {
    case StreamEnd::Complete:
      return Kind::Whole;
    case StreamEnd::Truncated:
    case StreamEnd::Damaged:
    case StreamEnd::CheckMismatch:
      return Kind::Damaged;
    case StreamEnd::Capped:
    case StreamEnd::TotalCapped:
    case StreamEnd::MemoryCapped:
    case StreamEnd::SpillFailed:
    case StreamEnd::Stopped:
      return Kind::Capped;
    case StreamEnd::Encrypted:
    case StreamEnd::Unsupported:
    case StreamEnd::BadZip64:
    case StreamEnd::TotalSpent:
    case StreamEnd::TooDeep:
      return Kind::NotSearched;
  }
  // Reached only by a value outside the cases above. The switch has no default, so a compiler can
  // warn when a new verdict lacks a case.
  return Kind::NotSearched;
}

struct KindName {
  Kind kind;
  const char* json;
  const char* text;
};
// Needs one entry for each Kind: streams of a kind missing here would still be in the total of
// Text() but in none of its parts.
constexpr std::array<KindName, 4> kKinds{{{Kind::Whole, "whole", "searched whole"},
                                          {Kind::Capped, "capped", "capped"},
                                          {Kind::Damaged, "damaged", "damaged"},
                                          {Kind::NotSearched, "notSearched", "not searched"}}};

/// "2 truncated, 1 too deep": the verdicts of byEnd (of kind, when given)
/// with their counts, in their order.
std::string ReasonsText(const std::map<StreamEnd, std::uint64_t>& byEnd, std::optional<Kind> kind) {
  std::string text;
  for (const auto& [end, count] : byEnd) {
    // Without a kind nothing is skipped, so Reasons() names complete streams too, unlike the
    // reasons in ToJson().
    if (kind && KindOf(end) != *kind) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + " " + StreamEndName(end);
  }
  return text;
}

}  // namespace

Json StreamTally::ToJson() const {
  Json json = Json::object();
  Json reasons = Json::object();
  // Starting from zero makes all four keys appear even when unused, and gives the additions below
  // a number to read.
  for (const KindName& kind : kKinds) json[kind.json] = 0;
  for (const auto& [end, count] : byEnd_) {
    for (const KindName& kind : kKinds) {
      if (kind.kind == KindOf(end)) json[kind.json] = json[kind.json].get<std::uint64_t>() + count;
    }
    if (end != StreamEnd::Complete) reasons[StreamEndName(end)] = count;
  }
  json["reasons"] = std::move(reasons);
  return json;
}

std::string StreamTally::Text() const {
  std::uint64_t all = 0;
  for (const auto& [end, count] : byEnd_) all += count;
  std::string text = std::to_string(all) + (all == 1 ? " stream:" : " streams:");
  const char* separator = " ";
  // With two Complete and one Truncated this yields "3 streams: 2 searched whole, 1 damaged (1
  // truncated)". The separator turns into a comma only after a kind has been printed, so skipped
  // kinds leave no stray one.
  for (const KindName& kind : kKinds) {
    std::uint64_t count = 0;
    for (const auto& [end, n] : byEnd_) count += KindOf(end) == kind.kind ? n : 0;
    if (count == 0) continue;
    text += separator + std::to_string(count) + " " + kind.text;
    if (kind.kind != Kind::Whole) text += " (" + ReasonsText(byEnd_, kind.kind) + ")";
    separator = ", ";
  }
  return text;
}

std::string StreamTally::Reasons() const { return ReasonsText(byEnd_, std::nullopt); }

}  // namespace tolvane::cli
