// Where any of a set of sound signatures starts: a vector prefilter on the
// first two bytes of every signature at once, then the full masked compare.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound_recognizer.h"

namespace tolvane {

class SignatureScan {
 public:
  /// The longest signature; data must hold positions + kLength - 1 bytes.
  static constexpr std::size_t kLength = 4;
  /// The most signatures one scan tells apart (bits of the match mask).
  static constexpr std::size_t kMaxSignatures = 32;

  /// Raises std::invalid_argument for more than kMaxSignatures.
  explicit SignatureScan(const std::vector<Signature>& signatures);

  /// The first i < positions where a signature matches data[i..i+3], or
  /// positions when there is none. matched gets the indexes (into the
  /// vector given at construction) of the signatures that match there, as
  /// bits.
  std::size_t Next(const std::uint8_t* data, std::size_t positions,
                   std::uint32_t& matched) const noexcept;

  /// The indexes of the signatures that match data[0..3], as bits.
  std::uint32_t MatchAt(const std::uint8_t* data) const noexcept;

 private:

  std::uint32_t Confirm(const std::uint8_t* data, std::uint8_t buckets) const noexcept;

  std::vector<Signature> signatures_;
  /// The signatures of each of the 8 buckets, as bits.
  std::array<std::uint32_t, 8> bucketMembers_{};
  /// The nibble tables of the prefilter, 16 bytes each: the low and the
  /// high nibble of the first byte, then of the second. Bit b of an entry is
  /// set when a signature of bucket b allows that nibble there.
  alignas(16) std::array<std::uint8_t, 64> tables_{};
};

}  // namespace tolvane
