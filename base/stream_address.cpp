/*
 * Writes and reads the text form of a place inside nested streams. LayersText() and AddressText()
 * build it from the outside in; ParseAddress() takes it apart from the front, with TakeOffset()
 * and TakeMember() each removing what they have read from the caller's view. What follows a number
 * decides its meaning: the end of the text makes it the final offset, a "/" makes it the start of
 * a layer.
 */
#include "stream_address.h"

#include <charconv>

#include "percent_escape.h"

namespace tolvane {
namespace {

/// The bytes a member name escapes besides those PercentEscaped() always
/// does: "%" itself and the separator of the layers.
constexpr std::string_view kMemberEscapes = "%/";

void PutOffset(std::string& text, std::int64_t offset) { text += std::to_string(offset); }

// Reads the first character unchecked, so the caller must rule out an empty text.
std::optional<std::int64_t> TakeOffset(std::string_view& text) {
  // Only the digits AddressText() writes: no sign, no leading zero.
  if (text.front() < '0' || text.front() > '9') return std::nullopt;
  // "0" alone and "0/" pass, "007" does not.
  if (text.front() == '0' && text.size() > 1 && text[1] >= '0' && text[1] <= '9') {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits beyond the 64-bit range end here, such as 9223372036854775808.
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

// Lower-case a to f give -1, so TakeMember() accepts "%2F" but refuses "%2f".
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
      if (IsControlByte(byte)) return std::nullopt;
      name += text.front();
      text.remove_prefix(1);
      continue;
    }
    // An escape needs "%" and two digits; the check keeps text[1] and text[2] inside the view.
    if (text.size() < 3) return std::nullopt;
    const int high = HexDigit(text[1]);
    const int low = HexDigit(text[2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "2F" this is 2 * 16 + 15 = 47, the "/" that would otherwise have ended the name.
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
    // Tests whether there is a name, not whether it is empty: an empty one writes "zip:" and is
    // read back as an empty name, distinct from none.
    if (layer.member) {
      text += ':';
      text += PercentEscaped(*layer.member, kMemberEscapes);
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
    // Also refuses a text that stops after a layer's "/", as in "83421/zip/": the offset inside is
    // required.
    if (text.empty()) return std::nullopt;
    const std::optional<std::int64_t> offset = TakeOffset(text);
    if (!offset) return std::nullopt;
    // In "83421/zip:sound%2Frocket.wav/0" the 83421 is followed by "/" and opens a layer; the 0
    // ends the text and becomes the address's offset.
    if (text.empty()) {
      address.offset = *offset;
      return address;
    }
    if (text.front() != '/') return std::nullopt;
    text.remove_prefix(1);
    StreamLayer layer{*offset, {}, std::nullopt};
    // A codec is made of lower-case letters and digits, so ":" or "/" ends it.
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
