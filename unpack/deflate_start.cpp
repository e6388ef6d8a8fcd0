#include "deflate_start.h"

#include <array>
#include <optional>

namespace tolvane {
namespace {

/// Reads the bits of bytes from the least significant of each, as deflate
/// packs them.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  /// The next count (<= 16) bits, nullopt past the bytes.
  std::optional<unsigned> Take(unsigned count) {
    if (bit_ + count > 8 * bytes_.size()) return std::nullopt;
    unsigned value = 0;
    for (unsigned i = 0; i < count; ++i, ++bit_) {
      value |= ((bytes_[bit_ / 8] >> (bit_ % 8)) & 1u) << i;
    }
    return value;
  }
  /// The byte after the one the last bit came from.
  std::size_t NextByte() const { return (bit_ + 7) / 8; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t bit_ = 0;
};

/// Whether the code-length code of a dynamic block, its hclen lengths read
/// from bits, is one zlib builds: neither over-subscribed nor incomplete.
std::optional<bool> CodeLengthCodeWorks(BitReader& bits, unsigned hclen) {
  std::array<int, 8> count{};
  for (unsigned i = 0; i < hclen; ++i) {
    const auto length = bits.Take(3);
    if (!length) return std::nullopt;
    ++count[*length];
  }
  if (count[0] == static_cast<int>(hclen)) return true;  // no codes: left to the decoder
  int left = 1;
  for (std::size_t length = 1; length < count.size(); ++length) {
    left = 2 * left - count[length];
    if (left < 0) return false;
  }
  return left == 0;
}

/// The literal/length symbol of the fixed code (RFC 1951 3.2.6) at bits.
std::optional<unsigned> FixedSymbol(BitReader& bits) {
  unsigned code = 0;
  for (unsigned length = 1; length <= 9; ++length) {
    const auto bit = bits.Take(1);
    if (!bit) return std::nullopt;
    code = code << 1 | *bit;  // a code's bits come first to last
    if (length == 7 && code <= 0x17) return 256 + code;
    if (length == 8 && code >= 0x30 && code <= 0xBF) return code - 0x30;
    if (length == 8 && code >= 0xC0 && code <= 0xC7) return 280 + (code - 0xC0);
    if (length == 9) return 144 + (code - 0x190);
  }
  return std::nullopt;
}

/// Whether the first symbols of a fixed-code block decode as inflate
/// decodes them: no symbol 286 or 287, no distance code 30 or 31, and no
/// distance reaching back before the stream's first byte. nullopt: the
/// bytes end first.
std::optional<bool> FixedBlockWorks(BitReader& bits) {
  constexpr std::array<unsigned, 30> kDistanceBase{
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  constexpr std::array<unsigned, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                 15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
  unsigned written = 0;
  for (int symbols = 0; symbols < 32; ++symbols) {
    const auto symbol = FixedSymbol(bits);
    if (!symbol) return std::nullopt;
    if (*symbol < 256) {
      ++written;
      continue;
    }
    if (*symbol == 256) return true;  // the block's end: what follows is not looked at
    if (*symbol > 285) return false;
    const unsigned index = *symbol - 257;
    const unsigned lengthExtra = index < 8 || index == 28 ? 0 : index / 4 - 1;
    const auto extra = bits.Take(lengthExtra);
    if (!extra) return std::nullopt;
    unsigned code = 0;
    for (int i = 0; i < 5; ++i) {
      const auto bit = bits.Take(1);
      if (!bit) return std::nullopt;
      code = code << 1 | *bit;
    }
    if (code >= 30) return false;
    const unsigned distanceExtra = code < 4 ? 0 : code / 2 - 1;
    const auto far = bits.Take(distanceExtra);
    if (!far) return std::nullopt;
    if (kDistanceBase[code] + *far > written) return false;
    written += kLengthBase[index] + *extra;
  }
  return true;
}

}  // namespace

bool DeflateMayStart(std::span<const std::uint8_t> bytes) {
  BitReader bits(bytes);
  const auto header = bits.Take(3);
  if (!header) return true;
  switch (*header >> 1) {
    case 0: {  // stored: the length and its complement, from the next byte on
      const std::size_t at = bits.NextByte();
      if (bytes.size() < at + 4) return true;
      const unsigned length = bytes[at] | bytes[at + 1] << 8;
      const unsigned complement = bytes[at + 2] | bytes[at + 3] << 8;
      return length == (~complement & 0xFFFFu);
    }
    case 1:
      return FixedBlockWorks(bits).value_or(true);
    case 2: {
      const auto hlit = bits.Take(5);
      const auto hdist = bits.Take(5);
      const auto hclen = bits.Take(4);
      if (!hlit || !hdist || !hclen) return true;
      if (*hlit > 29 || *hdist > 29) return false;  // more than 286 and 30 codes
      return CodeLengthCodeWorks(bits, *hclen + 4).value_or(true);
    }
    default:  // the reserved type
      return false;
  }
}

}  // namespace tolvane
