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
    case 1:  // fixed codes: any bits decode
      return true;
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
