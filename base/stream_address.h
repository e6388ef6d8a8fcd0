// Where a find inside compressed data lies: the layers of streams around it,
// and the one text form of that place that every command prints and reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

/// One stream on the way to a find.
struct StreamLayer {
  /// Where the stream starts in the bytes around it: the file's for the
  /// first layer, else the decoded bytes of the layer before.
  std::int64_t offset = 0;
  std::string codec;
  /// The name its container gives its bytes (a ZIP member's), if any.
  std::optional<std::string> member;

  bool operator==(const StreamLayer&) const = default;
};

using StreamLayers = std::vector<StreamLayer>;

/// The address of the byte at offset inside the innermost of layers:
/// "OFFSET" alone without layers, else LayersText(layers), "/" and the
/// offset inside, as in "83421/zip:sound%2Frocket.wav/0".
std::string AddressText(const StreamLayers& layers, std::int64_t offset);

/// The streams of an address: each as "OFFSET/CODEC[:MEMBER]", joined by
/// "/". In a member name "%", "/", bytes below 0x20, 0x7F and bytes that
/// are not part of valid UTF-8 are written as "%XX" (two upper-case hex
/// digits); every other byte stands for itself, so names stay readable and
/// the text is valid UTF-8 (JSON carries it unchanged).
std::string LayersText(const StreamLayers& layers);

/// A parsed address: its layers and the offset inside the innermost.
struct Address {
  StreamLayers layers;
  std::int64_t offset = 0;
};

/// Reads what AddressText() writes; nullopt for any other text.
std::optional<Address> ParseAddress(std::string_view text);

}  // namespace tolvane
