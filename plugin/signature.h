// The bytes a sound or a stream starts with, as the engine's prefilter
// looks for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvane {

/// The first bytes every sound of a format starts with: a candidate
/// position p is one where (byte[p + i] & mask[i]) == bytes[i] for i < 4,
/// and neither the third nor the fourth byte is one that the signature
/// refuses. The engine's prefilter tests the first three bytes of every
/// signature at once and hands each position that passes to the
/// recognizer; a signature whose first two mask bytes are 0xFF filters best.
struct Signature {
  /// A set of byte values: value v is bit v % 64 of word v / 64.
  using ByteSet = std::array<std::uint64_t, 4>;

  std::array<std::uint8_t, 4> bytes{};
  std::array<std::uint8_t, 4> mask{0xFF, 0xFF, 0xFF, 0xFF};
  /// Values that the mask lets through but no sound has there, where a mask
  /// cannot say it (an MPEG header's reserved bitrate and sample rate):
  /// none by default.
  ByteSet refusedThird{};
  ByteSet refusedFourth{};

  static bool Holds(const ByteSet& set, std::uint8_t value) {
    return (set[value / 64] >> (value % 64) & 1) != 0;
  }

  /// Whether byte k (< 4) of a match may be value: its mask lets it
  /// through and it is not refused there.
  bool Allows(std::size_t k, std::uint8_t value) const {
    if ((value & mask[k]) != (bytes[k] & mask[k])) return false;
    return !(k == 2 && Holds(refusedThird, value)) && !(k == 3 && Holds(refusedFourth, value));
  }

  /// Whether the four bytes at data match.
  bool Matches(const std::uint8_t* data) const {
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      if (!Allows(k, data[k])) return false;
    }
    return true;
  }
};

}  // namespace tolvane
