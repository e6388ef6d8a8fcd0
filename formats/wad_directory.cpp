/*
 * Checks a WAD's header, then walks its directory and hands each non-empty lump to the caller's
 * callback, collecting the sounds that come back. A bad header, entry name or lump range rejects
 * the whole WAD, while a lump without a fitting sound is merely left out. Offsets in the directory
 * count from the WAD's own start, so the caller's offset is added for every read.
 */
#include "wad_directory.h"

#include <algorithm>
#include <array>

#include "byte_fields.h"
#include "extents.h"
#include "forward_reader.h"

namespace tolvane {
namespace {

constexpr std::size_t kHeaderSize = 12;  // tag, lump count, directory offset
constexpr std::size_t kEntrySize = 16;   // offset, size, name
constexpr std::size_t kNameSize = 8;

/// Whether the 8 bytes at p name a lump: printable ASCII up to the first
/// NUL, at least one character.
bool IsLumpName(const std::uint8_t* p) {
  if (p[0] <= 0x20 || p[0] > 0x7E) return false;
  // A name that fills all 8 bytes has no NUL, so the search ends at p + 8 and every byte is
  // tested.
  const std::uint8_t* end = std::find(p, p + kNameSize, 0);
  return std::all_of(p, end, [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
}

}  // namespace

std::vector<Signature> WadSignatures() { return {TagSignature("IWAD"), TagSignature("PWAD")}; }

bool IsWadTag(const std::uint8_t* p) { return HasTag(p, "IWAD") || HasTag(p, "PWAD"); }

bool WadMayStart(std::span<const std::uint8_t> bytes) {
  if (!IsWadTag(bytes.data())) return false;
  // Fewer than 12 bytes pass on the tag alone; WadSounds passes the full header, so there both
  // fields are tested.
  return bytes.size() < kHeaderSize || (Le32(bytes.data() + 4) != 0 && Le32(bytes.data() + 8) >= kHeaderSize);
}

std::optional<SoundExtent> WadSounds(ByteSource& source, std::int64_t offset,
                                     const LumpSound& sound) {
  std::array<std::uint8_t, kHeaderSize> header;
  if (!ReadFully(source, offset, header) || !WadMayStart(header)) return std::nullopt;
  const std::uint32_t lumps = Le32(header.data() + 4);
  const std::uint32_t directory = Le32(header.data() + 8);
  // Summed in 64 bits, since 32-bit fields could wrap: 2 lumps with the directory at 12 end at 12
  // + 2 * 16 = 44.
  const std::int64_t directoryEnd = std::int64_t{directory} + std::int64_t{lumps} * kEntrySize;
  if (!SourceHolds(source, offset, directoryEnd)) return std::nullopt;
  const std::int64_t available = source.Size() - offset;
  SoundExtent wad;
  wad.size = directoryEnd;
  wad.onlyInner = true;
  ForwardReader reader(source);
  for (std::int64_t i = 0; i < lumps; ++i) {
    const auto entry = reader.At(offset + directory + i * std::int64_t{kEntrySize}, kEntrySize);
    if (entry.size() < kEntrySize || !IsLumpName(entry.data() + 8)) return std::nullopt;
    const std::int64_t at = Le32(entry.data());
    const std::int64_t size = Le32(entry.data() + 4);
    if (size == 0) continue;  // a marker: its offset means nothing
    if (at < static_cast<std::int64_t>(kHeaderSize) || at + size > available) return std::nullopt;
    // Counted before the lump is examined, so lumps that hold no sound still extend the WAD.
    wad.size = std::max(wad.size, at + size);
    std::optional<SoundExtent> lump = sound(source, offset + at, size);
    if (!lump || lump->end != SoundEnd::Exact || lump->size > size) continue;
    lump->name = NameField(entry.data() + 8, kNameSize);
    wad.inner.push_back({at, std::move(*lump)});
  }
  // In the order of their offsets, each once (two entries may name one lump).
  std::stable_sort(wad.inner.begin(), wad.inner.end(),
                   [](const InnerSound& a, const InnerSound& b) { return a.at < b.at; });
  // unique drops only neighbours, hence the sort first; its stability keeps the name of the
  // earliest directory entry.
  wad.inner.erase(std::unique(wad.inner.begin(), wad.inner.end(),
                              [](const InnerSound& a, const InnerSound& b) { return a.at == b.at; }),
                  wad.inner.end());
  return wad;
}

std::optional<SoundExtent> SoundOrWad(ByteSource& source, std::int64_t offset, const FreeSound& free,
                                      const LumpSound& lump) {
  std::array<std::uint8_t, 4> tag;
  // Once the tag matches, a rejected WAD yields nullopt and free is not tried.
  if (ReadFully(source, offset, tag) && IsWadTag(tag.data())) return WadSounds(source, offset, lump);
  return free(source, offset);
}

}  // namespace tolvane
