/*
 * Escapes a text from front to back, each step taking one whole UTF-8 sequence, one plain byte or
 * one byte to escape. Utf8Sequence() judges bytes from 0x80 up; when it refuses, only the first
 * byte is escaped and the check starts afresh at the next.
 */
#include "percent_escape.h"

namespace tolvane {
namespace {

/// The length of the valid UTF-8 sequence of more than one byte that starts
/// text, or 0.
std::size_t Utf8Sequence(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Needs a text that is not empty; the loop in PercentEscaped() sees to that.
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Only the second byte's range depends on the lead: E0 80 80 would be overlong, ED A0 80 a
    // surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size is tested first, so a sequence cut off by the end of the text is refused before its
  // missing bytes are read.
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

bool IsControlByte(unsigned char byte) noexcept { return byte < 0x20 || byte == 0x7F; }

std::string PercentEscaped(std::string_view text, std::string_view also, std::size_t limit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    std::size_t plain = 0;
    if (byte >= 0x80) {
      plain = Utf8Sequence(text);
    } else if (!IsControlByte(byte) && also.find(text.front()) == std::string_view::npos) {
      plain = 1;
    }
    const std::size_t step = plain > 0 ? plain : 3;
    // The whole step must fit: with a limit of 4, "ab" and a newline stop at "ab", as the escape
    // would make 5 bytes.
    if (out.size() + step > limit) break;
    if (plain > 0) {
      out += text.substr(0, plain);
      text.remove_prefix(plain);
      continue;
    }
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
    text.remove_prefix(1);
  }
  return out;
}

}  // namespace tolvane
