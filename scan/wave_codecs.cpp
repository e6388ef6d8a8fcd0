/*
 * Turns wave format tags into words and tells which codecs have frames of a fixed size.
 */
#include "wave_codecs.h"

#include <cstdio>

namespace tolvane {
namespace {

constexpr std::uint16_t kPcm = 0x0001;
constexpr std::uint16_t kFloat = 0x0003;
constexpr std::uint16_t kALaw = 0x0006;
constexpr std::uint16_t kMuLaw = 0x0007;

/// The tag the samples are really in: the sub-format of an extensible one.
std::uint16_t EffectiveCodec(const WaveFormat& format) {
  // Without a sub-format an extensible format keeps its own tag, 0xFFFE, and IsFixedFrameCodec()
  // then says false.
  return format.codec == kCodecExtensible && format.subFormat ? *format.subFormat : format.codec;
}

}  // namespace

std::string CodecName(std::uint16_t codec) {
  switch (codec) {
    case kPcm:
      return "PCM";
    case 0x0002:
      return "MS ADPCM";
    case kFloat:
      return "IEEE float";
    case kALaw:
      return "A-law";
    case kMuLaw:
      return "\u00b5-law";
    case 0x0011:
      return "IMA ADPCM";
    case 0x0031:
      return "GSM 6.10";
    case 0x0050:
      return "MPEG";
    case 0x0055:
      return "MP3";
    case kCodecExtensible:
      return "extensible";
    default: {
      // Room for "0x", four digits and the terminator, 7 of the 8 bytes: tag 0x0161 gives
      // "0x0161".
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%04x", codec);
      return hex;
    }
  }
}

std::string CodecName(const WaveFormat& format) {
  // The inner name comes from the overload for plain tags, so a sub-format that is itself 0xFFFE
  // gives "extensible (extensible)" and cannot recurse.
  if (format.codec != kCodecExtensible) return CodecName(format.codec);
  return format.subFormat ? "extensible (" + CodecName(*format.subFormat) + ")" : "extensible";
}

bool IsFixedFrameCodec(const WaveFormat& format) {
  const std::uint16_t codec = EffectiveCodec(format);
  return codec == kPcm || codec == kFloat || codec == kALaw || codec == kMuLaw;
}

std::string FormatText(const WaveFormat& format) {
  return CodecName(format) + " " + std::to_string(format.bits) + "-bit " +
         std::to_string(format.channels) + " ch " + std::to_string(format.rate) + " Hz";
}

}  // namespace tolvane
