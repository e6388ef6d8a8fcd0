#include "stream_address.h"

#include <charconv>

namespace tolvane {
namespace {

bool Escaped(unsigned char byte) {
  return byte == '%' || byte == '/' || byte < 0x20 || byte == 0x7F;
}

/// The length of the valid UTF-8 sequence of more than one byte that starts
/// text, or 0 (RFC 3629: no overlong forms, no surrogates, nothing past
/// U+10FFFF).
std::size_t Utf8Sequence(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

void PutMember(std::string& text, std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  while (!name.empty()) {
    const auto byte = static_cast<unsigned char>(name.front());
    std::size_t plain = byte < 0x80 && !Escaped(byte) ? 1 : 0;
    if (byte >= 0x80) plain = Utf8Sequence(name);
    if (plain > 0) {
      text += name.substr(0, plain);
      name.remove_prefix(plain);
      continue;
    }
    text += '%';
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
    name.remove_prefix(1);
  }
}

void PutOffset(std::string& text, std::int64_t offset) { text += std::to_string(offset); }

std::optional<std::int64_t> TakeOffset(std::string_view& text) {
  // Only the digits AddressText() writes: no sign, no leading zero.
  if (text.front() < '0' || text.front() > '9') return std::nullopt;
  if (text.front() == '0' && text.size() > 1 && text[1] >= '0' && text[1] <= '9') {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The member name up to the next "/", its escapes undone; nullopt for a
/// broken escape, or a byte that LayersText() would escape.
std::optional<std::string> TakeMember(std::string_view& text) {
  std::string name;
  while (!text.empty() && text.front() != '/') {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte != '%') {
      if (Escaped(byte)) return std::nullopt;
      name += text.front();
      text.remove_prefix(1);
      continue;
    }
    if (text.size() < 3) return std::nullopt;
    const int high = HexDigit(text[1]);
    const int low = HexDigit(text[2]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    text.remove_prefix(3);
  }
  return name;
}

}  // namespace

std::string LayersText(const StreamLayers& layers) {
  std::string text;
  for (const StreamLayer& layer : layers) {
    if (!text.empty()) text += '/';
    PutOffset(text, layer.offset);
    text += '/';
    text += layer.codec;
    if (layer.member) {
      text += ':';
      PutMember(text, *layer.member);
    }
  }
  return text;
}

std::string AddressText(const StreamLayers& layers, std::int64_t offset) {
  std::string text = LayersText(layers);
  if (!text.empty()) text += '/';
  PutOffset(text, offset);
  return text;
}

std::optional<Address> ParseAddress(std::string_view text) {
  Address address;
  while (true) {
    if (text.empty()) return std::nullopt;
    const std::optional<std::int64_t> offset = TakeOffset(text);
    if (!offset) return std::nullopt;
    if (text.empty()) {
      address.offset = *offset;
      return address;
    }
    if (text.front() != '/') return std::nullopt;
    text.remove_prefix(1);
    StreamLayer layer{*offset, {}, std::nullopt};
    while (!text.empty() && ((text.front() >= 'a' && text.front() <= 'z') ||
                             (text.front() >= '0' && text.front() <= '9'))) {
      layer.codec += text.front();
      text.remove_prefix(1);
    }
    if (layer.codec.empty()) return std::nullopt;
    if (!text.empty() && text.front() == ':') {
      text.remove_prefix(1);
      layer.member = TakeMember(text);
      if (!layer.member) return std::nullopt;
    }
    if (text.empty() || text.front() != '/') return std::nullopt;
    text.remove_prefix(1);
    address.layers.push_back(std::move(layer));
  }
}

}  // namespace tolvane
