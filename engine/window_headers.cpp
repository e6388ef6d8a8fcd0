#include "window_headers.h"

#include <algorithm>

#include "pattern_scan.h"

namespace tolvane {
namespace {

/// Appends to out every header at positions [from, to) of data.
void Find(const std::uint8_t* data, std::size_t from, std::size_t to,
          std::vector<std::size_t>& out) {
  for (std::size_t at = from; at < to;) {
    at += FindRiffWave(data + at, to - at);
    if (at < to) out.push_back(at++);
  }
}

}  // namespace

void WindowHeaders::Clear() {
  for (Part& part : parts_) {
    part.collected = false;
    part.headers.clear();
  }
}

void WindowHeaders::CollectPart(int part, const std::uint8_t* bytes, std::size_t from,
                                std::size_t to) {
  Part& collected = parts_[static_cast<std::size_t>(part)];
  collected.collected = true;
  collected.from = from;
  collected.to = to;
  if (to >= from + kHeaderLength) Find(bytes, from, to - (kHeaderLength - 1), collected.headers);
}

const std::vector<std::size_t>& WindowHeaders::InOrder(const std::uint8_t* data, std::size_t size,
                                                       std::size_t positions) {
  inOrder_.clear();
  std::size_t looked = 0;  // the first position not looked at
  for (const Part& part : parts_) {
    // A part read past the window's end (its first half came short) is
    // not the window's.
    if (!part.collected || part.from < looked || part.from >= size) continue;
    Find(data, looked, std::min(part.from, positions), inOrder_);
    for (const std::size_t at : part.headers) {
      if (at < positions) inOrder_.push_back(at);
    }
    looked = std::max(part.from, part.to >= kHeaderLength - 1 ? part.to - (kHeaderLength - 1) : 0);
  }
  if (looked < positions) Find(data, looked, positions, inOrder_);
  return inOrder_;
}

}  // namespace tolvane
