/*
 * Tables built at compile time from each polynomial let the checksums advance a whole byte per
 * lookup instead of bit by bit.
 */
#include "stream_crc.h"

namespace tolvane {
namespace {

template <typename T>
constexpr std::array<T, 256> MsbFirstTable(T polynomial) {
  constexpr int shift = 8 * sizeof(T) - 8;
  constexpr T top = static_cast<T>(T{1} << (8 * sizeof(T) - 1));
  std::array<T, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    T crc = static_cast<T>(byte << shift);
    for (int bit = 0; bit < 8; ++bit) {
      // With polynomial 0x07, byte 1 shifts up to 0x80 in seven steps, and the eighth drops that
      // bit and leaves 0x07.
      crc = static_cast<T>((crc & top) ? (crc << 1) ^ polynomial : crc << 1);
    }
    table[byte] = crc;
  }
  return table;
}

constexpr auto kCrc8Table = MsbFirstTable<std::uint8_t>(0x07);
constexpr auto kOggTable = MsbFirstTable<std::uint32_t>(0x04C11DB7);

}  // namespace

const std::array<std::uint16_t, 256> kCrc16Table = MsbFirstTable<std::uint16_t>(0x8005);

std::uint8_t Crc8(std::span<const std::uint8_t> bytes) {
  std::uint8_t crc = 0;
  // The lookup replaces all 8 bits, so no shifted remainder is xored in.
  for (const std::uint8_t byte : bytes) crc = kCrc8Table[crc ^ byte];
  return crc;
}

std::uint32_t OggCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  // Pieces fed in order give the whole run's CRC, which PageCrc needs to put zeros in place of the
  // stored one.
  for (const std::uint8_t byte : bytes) crc = (crc << 8) ^ kOggTable[(crc >> 24) ^ byte];
  return crc;
}

}  // namespace tolvane
