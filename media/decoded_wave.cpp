/*
 * Decodes a sound twice and writes it out as a RIFF WAVE file. WriteDecodedWave counts the frames
 * in a first pass, then reopens the sound, builds the header and encodes the samples into one byte
 * buffer that is flushed to the destination after each block. The Put helpers append to that
 * buffer in little-endian order. DecodedWaves works out which bytes a find covers and passes them
 * on.
 */
#include "decoded_wave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/errors.h"
#include "media_player.h"
#include "plugin/find_sink.h"
#include "sound_file.h"

namespace tolvane {
namespace {

/// How the wave stores a sample.
struct SampleForm {
  std::uint16_t tag;  // 1: integer PCM, 3: IEEE float
  std::uint16_t bits;
};

SampleForm FormFor(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_24:
      return {1, 24};
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
      return {1, 32};
    case SF_FORMAT_FLOAT:
      return {3, 32};
    case SF_FORMAT_DOUBLE:
      return {3, 64};
    default:  // 16 bits or fewer, and lossy codecs
      return {1, 16};
  }
}

// Appends the low bytes of value, least significant first. A negative sample cast to unsigned
// keeps its two's complement form: -16384 in 2 bytes becomes 00 C0.
void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

/// A sample in [-1, 1] as a signed integer of bits bits, rounded, clamped.
std::int64_t Quantized(double sample, int bits) {
  // With 16 bits full is 32768, so 0.5 gives 16384 and -1.0 gives -32768, while 1.0 would give
  // 32768 and is clamped to 32767.
  const double full = std::ldexp(1.0, bits - 1);
  return static_cast<std::int64_t>(std::clamp(std::nearbyint(sample * full), -full, full - 1));
}

void PutSample(std::vector<std::uint8_t>& out, double sample, SampleForm form) {
  if (form.tag == 3 && form.bits == 32) {
    const auto value = static_cast<float>(sample);
    std::uint32_t bits;
    // The bit pattern is copied, not the value converted, so that PutLe can write the IEEE bytes
    // in file order.
    std::memcpy(&bits, &value, sizeof bits);
    PutLe(out, bits, 4);
  } else if (form.tag == 3) {
    std::uint64_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    PutLe(out, bits, 8);
  } else {
    PutLe(out, static_cast<std::uint64_t>(Quantized(sample, form.bits)), form.bits / 8);
  }
}

constexpr std::size_t kBlockFrames = 4096;

}  // namespace

std::int64_t WriteDecodedWave(const std::shared_ptr<ByteSource>& file, std::int64_t offset,
                              std::int64_t size, CheckedFile& dest, const std::atomic<bool>* stop) {
  std::int64_t frames = 0;
  {
    // The count comes from decoding to the end, not from the length the sound declares, because
    // the header's sizes must match what is written later. The block scope closes this decoder
    // before the second one opens.
    SoundFile count(file, offset, size, SoundKinds::Any);
    std::vector<double> block(kBlockFrames * static_cast<std::size_t>(count.Channels()));
    for (std::size_t got; (got = count.ReadFrames(block.data(), kBlockFrames)) > 0;) {
      if (stop != nullptr && *stop) throw Interrupted();
      frames += static_cast<std::int64_t>(got);
    }
  }
  SoundFile sound(file, offset, size, SoundKinds::Any);
  const SampleForm form = FormFor(sound.Subtype());
  const auto channels = static_cast<std::uint16_t>(sound.Channels());
  // Bytes per frame over all channels: 24-bit stereo gives 2 * 3 = 6.
  const std::uint16_t align = channels * (form.bits / 8);
  const std::int64_t dataSize = frames * align;
  const bool fact = form.tag == 3;  // float waves carry their frame count
  // Everything after the RIFF size field: "WAVE", the fmt chunk, the optional fact chunk, the data
  // chunk's header, the samples and a pad byte if their size is odd. One mono 24-bit frame gives 4
  // + 24 + 0 + 8 + 3 + 1 = 40.
  const std::int64_t riffSize = 4 + (8 + 16) + (fact ? 12 : 0) + 8 + dataSize + (dataSize & 1);
  // Checked before the first write, so a sound that is too large leaves dest untouched.
  if (riffSize > std::numeric_limits<std::uint32_t>::max()) {
    throw MediaError("the decoded sound is larger than a wave file can hold (4 GiB)");
  }
  std::vector<std::uint8_t> bytes;
  PutTag(bytes, "RIFF");
  PutLe(bytes, static_cast<std::uint64_t>(riffSize), 4);
  PutTag(bytes, "WAVE");
  PutTag(bytes, "fmt ");
  PutLe(bytes, 16, 4);
  PutLe(bytes, form.tag, 2);
  PutLe(bytes, channels, 2);
  PutLe(bytes, static_cast<std::uint64_t>(sound.SampleRate()), 4);
  PutLe(bytes, static_cast<std::uint64_t>(sound.SampleRate()) * align, 4);
  PutLe(bytes, align, 2);
  PutLe(bytes, form.bits, 2);
  if (fact) {
    PutTag(bytes, "fact");
    PutLe(bytes, 4, 4);
    PutLe(bytes, static_cast<std::uint64_t>(frames), 4);
  }
  PutTag(bytes, "data");
  PutLe(bytes, static_cast<std::uint64_t>(dataSize), 4);

  // The header is still in bytes here and goes out together with the first block of samples.
  std::vector<double> block(kBlockFrames * channels);
  std::int64_t left = frames;
  while (left > 0) {
    if (stop != nullptr && *stop) throw Interrupted();
    // Never asks for more than the first pass counted, so the data cannot outgrow the size already
    // in the header.
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlockFrames));
    const std::size_t got = sound.ReadFrames(block.data(), want);
    if (got == 0) throw MediaError("the sound decoded differently the second time");
    for (std::size_t i = 0; i < got * channels; ++i) PutSample(bytes, block[i], form);
    dest.WriteExact(bytes.data(), bytes.size());
    bytes.clear();
    left -= static_cast<std::int64_t>(got);
  }
  // RIFF chunks start at even offsets; the pad byte counts in riffSize but not in dataSize.
  if (dataSize & 1) bytes.push_back(0);
  // Writes the pad byte, or the whole header when the sound has no frames.
  dest.WriteExact(bytes.data(), bytes.size());
  // The 8 bytes are the "RIFF" tag and the size field, which riffSize leaves out.
  return riffSize + 8;
}

DecodedWaves::DecodedWaves(const std::string& sourceName)
    : file_(std::make_shared<WindowReader>(sourceName)) {}

std::int64_t DecodedWaves::Write(const FindPlace& place, ByteSource* inside, CheckedFile& dest,
                                 const std::atomic<bool>* stop) {
  std::int64_t size = 0;
  if (place.sound) {
    size = place.sound->size;
  } else {
    // A wave of the classic searches: its chunk, as far as its length field
    // (read unsigned, as readers do) says.
    std::uint8_t field[4] = {};
    file_->ReadAt(place.offset + 4, field, sizeof field);
    size = 8 + ChunkLength(field, LengthField::Unsigned);
  }
  // A non-null inside is wrapped in a shared_ptr that owns nothing, so the caller keeps ownership.
  // A MediaError, including the one for the size limit, becomes an UndecodableError.
  try {
    // The bytes inside streams are read during this call only.
    const std::shared_ptr<ByteSource> bytes =
        inside != nullptr ? std::shared_ptr<ByteSource>(std::shared_ptr<void>(), inside) : file_;
    return WriteDecodedWave(bytes, place.offset, size, dest, stop);
  } catch (const MediaError& error) {
    throw UndecodableError(error.what());
  }
}

}  // namespace tolvane
