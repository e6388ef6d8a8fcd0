// Where any of a set of sound signatures starts: a vector prefilter on the
// first two bytes of every signature at once (and the third where they
// pass), then the full compare.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "plugin/sound_recognizer.h"

namespace tolvane {

/// A set of the signatures of one scan: bit s for the signature at index s.
using SignatureBits = std::uint64_t;

/// What the full compare of a signature scan asks of four bytes, for up to
/// 64 signatures at once.
struct SignatureWords {
  /// Each signature's bytes and mask as words, in the machine's byte order
  /// as four bytes of data are read; a slot without a signature matches no
  /// word.
  alignas(64) std::array<std::uint32_t, 64> bytes{};
  alignas(64) std::array<std::uint32_t, 64> masks{};
  /// The signatures that refuse each value of the third byte, and of the
  /// fourth, as bits: values their masks let through.
  std::array<SignatureBits, 256> refusedThird{};
  std::array<SignatureBits, 256> refusedFourth{};
};

class SignatureScan {
 public:
  /// The longest signature; data must hold positions + kLength - 1 bytes.
  static constexpr std::size_t kLength = 4;
  /// The most signatures one scan tells apart (bits of the match mask).
  static constexpr std::size_t kMaxSignatures = std::tuple_size_v<decltype(SignatureWords::bytes)>;

  /// The instructions the prefilter runs on. Widest is the widest the
  /// processor has; the others are there so that tests reach every path on
  /// any processor (a narrower path than the processor has is always safe).
  enum class Vectors { Widest, Avx2, None };

  /// Raises std::invalid_argument for more than kMaxSignatures.
  explicit SignatureScan(const std::vector<Signature>& signatures,
                         Vectors vectors = Vectors::Widest);

  /// A position where signatures match, and which of them (the indexes
  /// into the vector given at construction, as bits).
  struct Match {
    std::size_t position;
    SignatureBits signatures;
  };

  /// Appends to out every position i < positions where a signature matches
  /// data[i..i+3], in ascending order, until out holds most matches.
  /// Returns the first position not looked at: positions when out had room
  /// for every match, else the one after the match that filled it. One pass
  /// over the bytes for any number of matches.
  std::size_t Collect(const std::uint8_t* data, std::size_t positions, std::vector<Match>& out,
                      std::size_t most) const;

 private:
  /// The signatures that match data[0..3], among those of the buckets that
  /// its first three bytes pass.
  SignatureBits Confirm(const std::uint8_t* data) const noexcept;

  /// The vector path Collect() takes, as the processor and the caller allow.
  enum class Path { Avx512, Avx2, Plain } path_ = Path::Plain;
  SignatureWords words_;
  /// How many vectors of 16 words the full compare needs.
  std::size_t vectors_ = 0;
  /// The signatures of each of the 8 buckets, as bits.
  std::array<SignatureBits, 8> bucketMembers_{};
  /// The prefilter's tables: bit b of an entry is set when a signature of
  /// bucket b allows that byte there. exact_: whole bytes, the first byte's
  /// 256 entries, then the second's, then the third's (the byte permutes'
  /// tables and the scalar test). nibbles_ (for processors without byte permutes): the low
  /// and the high nibble of the first byte, then of the second, 16 entries
  /// each.
  alignas(64) std::array<std::uint8_t, 768> exact_{};
  alignas(16) std::array<std::uint8_t, 64> nibbles_{};
};

}  // namespace tolvane
