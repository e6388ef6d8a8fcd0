// The lump directory of a Doom-engine WAD (IWAD or PWAD), for the formats
// whose sounds live in its lumps: the directory, not chance bytes, says
// where each one is and what it is called.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/byte_source.h"
#include "plugin/signature.h"
#include "plugin/sound_extent.h"

namespace tolvane {

/// "IWAD" and "PWAD": the signatures of a WAD's header.
std::vector<Signature> WadSignatures();

/// Whether the four bytes at p are a WAD's tag.
bool IsWadTag(const std::uint8_t* p);

/// Whether bytes (at least 4) may start a WAD's header, as far as they
/// reach: its tag, a lump or more, a directory after the header.
bool WadMayStart(std::span<const std::uint8_t> bytes);

/// What a format finds in one lump's bytes (offset, size): its sound, or
/// nullopt. Only a sound that ends exactly within the lump is taken.
using LumpSound =
    std::function<std::optional<SoundExtent>(ByteSource& source, std::int64_t offset,
                                             std::int64_t size)>;

/// What a format finds at offset outside a WAD's directory.
using FreeSound = std::function<std::optional<SoundExtent>(ByteSource& source, std::int64_t offset)>;

/// The WAD whose header is at offset as a directory of the sounds sound
/// finds in its lumps, each named by its lump (SoundExtent::onlyInner):
/// its size reaches to the end of its directory or of its farthest lump.
/// nullopt when the header and the directory are not a WAD's that the
/// source holds whole: lumps inside the source, names of printable ASCII
/// padded with NULs. Reads the directory once, entry by entry; holds
/// nothing for lumps that are no sound.
std::optional<SoundExtent> WadSounds(ByteSource& source, std::int64_t offset,
                                     const LumpSound& sound);

/// A recognizer's answer at offset for a format found in WADs and at any
/// offset: WadSounds(lump) at a WAD's tag, else free.
std::optional<SoundExtent> SoundOrWad(ByteSource& source, std::int64_t offset, const FreeSound& free,
                                      const LumpSound& lump);

}  // namespace tolvane
