// Names of the wave format tags, and a wave's format in words.
#pragma once

#include <cstdint>
#include <string>

#include "find_details.h"

namespace tolvane {

inline constexpr std::uint16_t kCodecExtensible = 0xFFFE;

/// "PCM", "IEEE float", "µ-law", "A-law", "MS ADPCM", "IMA ADPCM",
/// "GSM 6.10", "MPEG", "MP3", "extensible" or, for any other tag, "0x" and
/// its four hex digits.
std::string CodecName(std::uint16_t codec);

/// The codec's name; for extensible also its sub-format, as in
/// "extensible (PCM)".
std::string CodecName(const WaveFormat& format);

/// Whether every frame takes blockAlign bytes (PCM, float, A-law, µ-law,
/// also inside extensible), so that the data size gives the frame count.
bool IsFixedFrameCodec(const WaveFormat& format);

/// For a person: "PCM 16-bit 2 ch 44100 Hz".
std::string FormatText(const WaveFormat& format);

}  // namespace tolvane
