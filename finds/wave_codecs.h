// Names of the wave format tags, and a wave's format in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "find_details.h"

namespace tolvane {

inline constexpr std::uint16_t kCodecExtensible = 0xFFFE;

/// The longest "fmt " body ParseFmt looks at: WAVE_FORMAT_EXTENSIBLE's.
inline constexpr std::size_t kFmtParsed = 40;

/// The format a "fmt " chunk's first size bytes give; nullopt when they are
/// too few to hold one.
std::optional<WaveFormat> ParseFmt(const std::uint8_t* body, std::size_t size);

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

/// Whether the codec packs a fixed number of frames into each block of
/// blockAlign bytes (MS ADPCM, IMA ADPCM, GSM 6.10).
bool IsBlockCodec(std::uint16_t codec);

/// Frames in one block of a block codec: the "fmt " extension's samples per
/// block where it gives them, else the codec's own rule for blockAlign and
/// the channels. nullopt for any other codec and for a block too small to
/// hold its headers.
std::optional<std::int64_t> FramesPerBlock(const WaveFormat& format);

/// The frames that dataSize bytes hold in whole frames (fixed-frame codecs)
/// or whole blocks (block codecs); nullopt where the codec does not say.
std::optional<std::int64_t> FramesHeld(const WaveFormat& format, std::int64_t dataSize);

/// For a person: "PCM 16-bit 2 ch 44100 Hz".
std::string FormatText(const WaveFormat& format);

}  // namespace tolvane
