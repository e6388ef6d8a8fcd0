// Fields of chunk headers: little-endian in RIFF, big-endian in AIFF.
#pragma once

#include <cstdint>

namespace tolvane {

inline std::uint16_t Le16(const std::uint8_t* p) {
  // The bytes are promoted to int before the shift, so nothing is lost: 34 12 (hex) gives 0x1234.
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t Le32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a signed int, a top byte of 0x80 or more
  // shifted by 24 would run into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}
inline std::uint16_t Be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

/// Writes value into p[0..3] in the given byte order.
inline void Put32(std::uint8_t* p, std::uint32_t value, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    // For i = 0 the shift is 24 or 0, so 0x01020304 is stored as 01 02 03 04 big-endian and as 04
    // 03 02 01 little-endian.
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    p[i] = static_cast<std::uint8_t>(value >> shift);
  }
}

}  // namespace tolvane
