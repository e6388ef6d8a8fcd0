// The checksums the stream formats guard their pages and frames with. All
// three are the unreflected kind, unlike zlib's crc32: each starts at 0,
// feeds bytes most significant bit first and ends without a final xor.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tolvane {

/// FLAC's frame header check (polynomial 0x07).
std::uint8_t Crc8(std::span<const std::uint8_t> bytes);

/// FLAC's whole-frame check (polynomial 0x8005), one byte at a time: a frame
/// fed with its own stored check gives 0.
extern const std::array<std::uint16_t, 256> kCrc16Table;
inline std::uint16_t Crc16Add(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>((crc << 8) ^ kCrc16Table[(crc >> 8) ^ byte]);
}

/// Ogg's page check (polynomial 0x04C11DB7), continued from crc.
std::uint32_t OggCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace tolvane
