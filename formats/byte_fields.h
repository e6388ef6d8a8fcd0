// Reading a format's fixed-size fields: whole headers in one read, numbers
// in either byte order, four-character codes and tags.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/byte_source.h"
#include "plugin/sound_recognizer.h"

namespace tolvane {

enum class ByteOrder { Little, Big };

/// Whether all of out could be read at pos: false when the source ends sooner.
template <std::size_t N>
bool ReadFully(ByteSource& source, std::int64_t pos, std::array<std::uint8_t, N>& out) {
  return source.ReadAt(pos, out.data(), N) == N;
}

/// The unsigned number of `width` bytes at p (width <= 8).
inline std::uint64_t LoadUnsigned(const std::uint8_t* p, std::size_t width, ByteOrder order) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t shift = 8 * (order == ByteOrder::Little ? i : width - 1 - i);
    value |= static_cast<std::uint64_t>(p[i]) << shift;
  }
  return value;
}

inline std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(LoadUnsigned(p, 2, ByteOrder::Little));
}
inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(LoadUnsigned(p, 4, ByteOrder::Little));
}
inline std::uint64_t Le64(const std::uint8_t* p) { return LoadUnsigned(p, 8, ByteOrder::Little); }
inline std::uint16_t Be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(LoadUnsigned(p, 2, ByteOrder::Big));
}
inline std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(LoadUnsigned(p, 4, ByteOrder::Big));
}
inline std::uint64_t Be64(const std::uint8_t* p) { return LoadUnsigned(p, 8, ByteOrder::Big); }

/// Whether the bytes at p spell text (its size, without a terminator).
inline bool HasTag(const std::uint8_t* p, std::string_view text) {
  return std::memcmp(p, text.data(), text.size()) == 0;
}

/// Whether the four bytes at p can name a chunk: printable ASCII, as every
/// writer's chunk identifiers are.
inline bool IsFourCc(const std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) {
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  }
  return true;
}

/// The text of a fixed-size name field of size bytes at p (a title, a lump
/// or sample name): up to its first NUL, trailing blanks dropped, each byte
/// outside printable ASCII written '?'. Empty for a field of blanks or NULs.
inline std::string NameField(const std::uint8_t* p, std::size_t size) {
  std::string name(reinterpret_cast<const char*>(p), std::find(p, p + size, 0) - p);
  for (char& c : name) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

/// The signature of sounds that start with a four-character tag.
inline Signature TagSignature(std::string_view tag) {
  Signature signature;
  std::copy_n(tag.begin(), signature.bytes.size(), signature.bytes.begin());
  return signature;
}

}  // namespace tolvane
