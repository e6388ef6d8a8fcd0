/*
 * Reads a "fmt " body into a WaveFormat, names its codec and works out how many frames a data size
 * holds. ParseFmt() comes first; FramesHeld() then takes one of two paths, one frame per
 * blockAlign bytes or FramesPerBlock() frames per block. Values from the file are checked before
 * they are used as divisors.
 */
#include "wave_codecs.h"

#include <cstdio>

#include "base/byte_order.h"

namespace tolvane {
namespace {

constexpr std::uint16_t kPcm = 0x0001;
constexpr std::uint16_t kMsAdpcm = 0x0002;
constexpr std::uint16_t kFloat = 0x0003;
constexpr std::uint16_t kALaw = 0x0006;
constexpr std::uint16_t kMuLaw = 0x0007;
constexpr std::uint16_t kImaAdpcm = 0x0011;
constexpr std::uint16_t kGsm610 = 0x0031;

/// The tag the samples are really in: the sub-format of an extensible one.
std::uint16_t EffectiveCodec(const WaveFormat& format) {
  // An extensible format cut off before its sub-format keeps 0xFFFE, which counts as no
  // fixed-frame codec, so its frames stay unknown.
  return format.codec == kCodecExtensible && format.subFormat ? *format.subFormat : format.codec;
}

}  // namespace

std::optional<WaveFormat> ParseFmt(const std::uint8_t* body, std::size_t size) {
  if (size < 16) return std::nullopt;
  WaveFormat format;
  format.codec = Le16(body);
  format.channels = Le16(body + 2);
  format.rate = Le32(body + 4);
  // Bytes 8 to 11, the average byte rate, are skipped: no frame count here depends on them.
  format.blockAlign = Le16(body + 12);
  format.bits = Le16(body + 14);
  // The sub-format GUID's first two bytes are the format tag it stands for.
  if (format.codec == kCodecExtensible && size >= 40) format.subFormat = Le16(body + 24);
  // The extension's size, then its first field.
  if (IsBlockCodec(format.codec) && size >= 20 && Le16(body + 16) >= 2) {
    format.samplesPerBlock = Le16(body + 18);
  }
  return format;
}

std::string CodecName(std::uint16_t codec) {
  switch (codec) {
    case kPcm:
      return "PCM";
    case kMsAdpcm:
      return "MS ADPCM";
    case kFloat:
      return "IEEE float";
    case kALaw:
      return "A-law";
    case kMuLaw:
      return "\u00b5-law";
    case kImaAdpcm:
      return "IMA ADPCM";
    case kGsm610:
      return "GSM 6.10";
    case 0x0050:
      return "MPEG";
    case 0x0055:
      return "MP3";
    case kCodecExtensible:
      return "extensible";
    default: {
      // Room for "0x", four digits and the terminator, 7 characters in all.
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%04x", codec);
      return hex;
    }
  }
}

std::string CodecName(const WaveFormat& format) {
  if (format.codec != kCodecExtensible) return CodecName(format.codec);
  return format.subFormat ? "extensible (" + CodecName(*format.subFormat) + ")" : "extensible";
}

bool IsFixedFrameCodec(const WaveFormat& format) {
  const std::uint16_t codec = EffectiveCodec(format);
  return codec == kPcm || codec == kFloat || codec == kALaw || codec == kMuLaw;
}

bool IsBlockCodec(std::uint16_t codec) {
  return codec == kMsAdpcm || codec == kImaAdpcm || codec == kGsm610;
}

std::optional<std::int64_t> FramesPerBlock(const WaveFormat& format) {
  // Tests the outer tag, so a block codec inside extensible gives nullopt.
  if (!IsBlockCodec(format.codec)) return std::nullopt;
  if (format.samplesPerBlock && *format.samplesPerBlock > 0) return *format.samplesPerBlock;
  // Each channel's block header holds one (IMA) or two (MS) whole samples;
  // the rest of the block is 4-bit nibbles. GSM 6.10 packs 320 samples into 65 bytes.
  const std::int64_t channels = format.channels;
  const std::int64_t block = format.blockAlign;
  switch (format.codec) {
    case kMsAdpcm:
      if (channels == 0 || block <= 7 * channels) return std::nullopt;
      // Two nibbles per byte, shared among the channels: a mono block of 256 bytes gives (256 - 7)
      // * 2 + 2 = 500 frames.
      return (block - 7 * channels) * 2 / channels + 2;
    case kImaAdpcm:
      if (channels == 0 || block <= 4 * channels) return std::nullopt;
      // A stereo block of 1024 bytes gives (1024 - 8) * 2 / 2 + 1 = 1017 frames.
      return (block - 4 * channels) * 2 / channels + 1;
    // Only GSM 6.10 gets here, as the first test lets no other codec past.
    default:
      return 320;
  }
}

std::optional<std::int64_t> FramesHeld(const WaveFormat& format, std::int64_t dataSize) {
  if (format.blockAlign == 0) return std::nullopt;
  // The division drops a partial block at the end: 2100 bytes in blocks of 1024 count as 2.
  const std::int64_t blocks = dataSize / format.blockAlign;
  if (IsFixedFrameCodec(format)) return blocks;
  const std::optional<std::int64_t> perBlock = FramesPerBlock(format);
  if (!perBlock) return std::nullopt;
  return blocks * *perBlock;
}

std::string FormatText(const WaveFormat& format) {
  return CodecName(format) + " " + std::to_string(format.bits) + "-bit " +
         std::to_string(format.channels) + " ch " + std::to_string(format.rate) + " Hz";
}

}  // namespace tolvane
