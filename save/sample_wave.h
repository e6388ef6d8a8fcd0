// A bank's sample, bare 16-bit points in the bank, saved as a file of its
// own: a RIFF WAVE whose "smpl" chunk carries its loop.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/sound_extent.h"

namespace tolvane {

/// The bytes a wave of dataBytes of the sample's points starts with: RIFF
/// WAVE, "fmt " (PCM, mono, 16-bit, its rate), "smpl" (unity note 60 and
/// its loop, forward, when the loop lies inside the points; none
/// otherwise), then the "data" chunk's header. The points follow as they
/// are (little-endian, as in the bank); dataBytes is even.
std::vector<std::uint8_t> SampleWaveHeader(const BankSample& sample, std::int64_t dataBytes);

}  // namespace tolvane
