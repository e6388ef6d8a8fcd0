/*
 * Scans stretches of the window for signature matches, drops those the screen leaves without
 * signatures, and hands the walk batches by position. CollectPart() fills one batch per part; At()
 * returns the part's batch that covers a position, or else scans into here_, which the next such
 * scan overwrites.
 */
#include "window_candidates.h"

#include <algorithm>

namespace tolvane {

WindowCandidates::WindowCandidates(const SignatureScan& scan, Screen screen)
    : scan_(scan), screen_(std::move(screen)) {
  for (Batch& part : parts_) part.matches.reserve(kBatch);
}

void WindowCandidates::Clear() { collected_ = {}; }

void WindowCandidates::CollectPart(int part, const std::uint8_t* bytes, std::size_t from,
                                   std::size_t to) {
  constexpr std::size_t kCarry = SignatureScan::kLength - 1;
  // The last kLength - 1 positions of a part are left to At(), which also has the bytes after
  // them.
  const std::size_t positions = to >= from + kCarry ? to - kCarry - from : 0;
  Collect(parts_[part], bytes, from, positions, to);
  collected_[part] = true;
}

const WindowCandidates::Batch& WindowCandidates::At(const std::uint8_t* data, std::size_t size,
                                                    std::size_t from, std::size_t positions) {
  std::size_t until = positions;
  for (std::size_t part = 0; part < parts_.size(); ++part) {
    if (!collected_[part]) continue;
    const Batch& batch = parts_[part];
    if (batch.from <= from && from < batch.looked) return batch;
    if (batch.from > from) until = std::min(until, batch.from);
  }
  Collect(here_, data, from, until - from, size);
  return here_;
}

void WindowCandidates::Collect(Batch& batch, const std::uint8_t* bytes, std::size_t from,
                               std::size_t count, std::size_t end) const {
  batch.matches.clear();
  batch.from = from;
  // Taken from the scan, not from the matches kept, so a batch the screen empties still tells how
  // far it looked.
  batch.looked = from + scan_.Collect(bytes + from, count, batch.matches, kBatch);
  std::size_t kept = 0;
  for (SignatureScan::Match match : batch.matches) {
    const std::size_t at = from + match.position;
    match.signatures = screen_(match.signatures, std::span(bytes + at, end - at));
    // Compacts in place: kept never passes the match being read.
    if (match.signatures != 0) batch.matches[kept++] = match;
  }
  batch.matches.resize(kept);
}

}  // namespace tolvane
