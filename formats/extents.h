// The extents recognizers return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/byte_source.h"
#include "plugin/sound_recognizer.h"

namespace tolvane {

/// The sound of size bytes at offset: Exact when the source holds all of
/// it, Truncated (with that size) when it claims to run past the source's
/// end. nullopt for a size of 0 or one that no source can hold (its end
/// beyond the largest 64-bit offset): no sound claims that.
std::optional<SoundExtent> ClaimedExtent(const ByteSource& source, std::int64_t offset,
                                         std::uint64_t size, std::string codec = {});

/// Whether source holds the length bytes at offset: asks no more of a
/// decoded stream than decoding that far.
bool SourceHolds(const ByteSource& source, std::int64_t offset, std::int64_t length);

/// An extent a walk found, with the note, if any, that says how it ended.
SoundExtent WalkedExtent(std::int64_t size, SoundEnd end, std::string note = {});

}  // namespace tolvane
