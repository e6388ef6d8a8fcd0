// A Doom-engine WAD built from its documented layout: a 12-byte header
// ("IWAD" or "PWAD", lump count, directory offset), the lumps, and the
// directory of 16-byte entries (offset, size, 8-byte name) last.
#pragma once

#include <string>
#include <vector>

#include "support/field_bytes.h"

namespace tolvane::testing {

struct Lump {
  std::string name;  // at most 8 characters
  ByteVector bytes;  // none: a marker
};

/// The WAD of the lumps, each at its offset in the order given; the offset
/// of lump i is WadLumpOffset(lumps, i).
inline ByteVector Wad(const std::vector<Lump>& lumps, const std::string& tag = "PWAD") {
  ByteVector body;
  ByteVector directory;
  for (const Lump& lump : lumps) {
    const std::uint32_t at = lump.bytes.empty() ? 0 : 12 + body.size();
    body.insert(body.end(), lump.bytes.begin(), lump.bytes.end());
    ByteVector entry = L32(at);
    const ByteVector size = L32(lump.bytes.size());
    entry.insert(entry.end(), size.begin(), size.end());
    std::string name = lump.name;
    name.resize(8, '\0');
    entry.insert(entry.end(), name.begin(), name.end());
    directory.insert(directory.end(), entry.begin(), entry.end());
  }
  ByteVector wad(tag.begin(), tag.end());
  for (const ByteVector& field : {L32(lumps.size()), L32(12 + body.size()), body, directory}) {
    wad.insert(wad.end(), field.begin(), field.end());
  }
  return wad;
}

/// Where lump i of Wad(lumps) starts in it.
inline std::size_t WadLumpOffset(const std::vector<Lump>& lumps, std::size_t i) {
  std::size_t at = 12;
  for (std::size_t j = 0; j < i; ++j) at += lumps[j].bytes.size();
  return at;
}

}  // namespace tolvane::testing
