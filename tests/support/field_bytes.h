// Building a format's fields byte by byte: numbers of either byte order,
// runs of one byte, random bytes.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace tolvane::testing {

using ByteVector = std::vector<std::uint8_t>;

/// value in width bytes, least significant first unless big.
inline ByteVector Field(std::uint64_t value, int width, bool big) {
  ByteVector bytes(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    bytes[static_cast<std::size_t>(big ? width - 1 - i : i)] =
        static_cast<std::uint8_t>(value >> (8 * i));
  }
  return bytes;
}
inline ByteVector L16(std::uint64_t value) { return Field(value, 2, false); }
inline ByteVector L32(std::uint64_t value) { return Field(value, 4, false); }
inline ByteVector B16(std::uint64_t value) { return Field(value, 2, true); }
inline ByteVector B32(std::uint64_t value) { return Field(value, 4, true); }

/// count bytes of value.
inline ByteVector Run(std::size_t count, std::uint8_t value = 0) {
  return ByteVector(count, value);
}

inline ByteVector RandomBytes(std::mt19937& random, std::size_t count) {
  ByteVector bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

}  // namespace tolvane::testing
