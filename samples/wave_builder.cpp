/*
 * Builds small RIFF files and a demo archive in memory, with tones set among filler bytes. Helpers
 * append little-endian fields to a growing byte vector; a body is finished first and RiffChunk()
 * then wraps it, because the length in front depends on it. Equal arguments give equal bytes, and
 * the order of the appends in DemoArchive() fixes where each find lies.
 */
#include "wave_builder.h"

#include <cmath>
#include <numbers>

namespace tolvane::samples {
namespace {

void Put32(Bytes& to, std::uint32_t value) {
  // Lowest byte first, whatever the host's own order: 0x01020304 is appended as 04 03 02 01.
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Put16(Bytes& to, std::uint16_t value) {
  to.push_back(static_cast<std::uint8_t>(value));
  to.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutTag(Bytes& to, const std::string& tag) { to.insert(to.end(), tag.begin(), tag.end()); }

}  // namespace

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

Bytes RiffChunk(const std::string& formType, const Bytes& body) {
  Bytes chunk;
  PutTag(chunk, "RIFF");
  // The form type counts towards the length, the tag and the length field do not: a body of 300
  // bytes gives 304.
  Put32(chunk, static_cast<std::uint32_t>(4 + body.size()));
  PutTag(chunk, formType);
  Append(chunk, body);
  return chunk;
}

Bytes ToneWave(double frequency, double seconds, int sampleRate, int channels) {
  const auto frames = static_cast<std::uint32_t>(seconds * sampleRate);
  const auto blockAlign = static_cast<std::uint16_t>(2 * channels);
  Bytes body;
  PutTag(body, "fmt ");
  Put32(body, 16);
  Put16(body, 1);  // PCM
  Put16(body, static_cast<std::uint16_t>(channels));
  Put32(body, static_cast<std::uint32_t>(sampleRate));
  Put32(body, static_cast<std::uint32_t>(sampleRate) * blockAlign);
  Put16(body, blockAlign);
  Put16(body, 16);
  PutTag(body, "data");
  Put32(body, frames * blockAlign);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // Ramps over the first and last hundredth of a second: at 22050 Hz, frame 110 gets 110 /
    // 220.5, about half. i stays below frames, so the unsigned difference cannot wrap.
    const double fade = std::min(1.0, std::min(i, frames - i) / (0.01 * sampleRate));
    const double value = 0.5 * fade * std::sin(2 * std::numbers::pi * frequency * i / sampleRate);
    for (int c = 0; c < channels; ++c) Put16(body, static_cast<std::uint16_t>(std::lround(value * 32767)));
  }
  return RiffChunk("WAVE", body);
}

Bytes JunkBytes(std::size_t count, std::uint32_t seed) {
  Bytes junk(count);
  // A zero state would stay zero through the shifts and xors. Setting bit 0 prevents that, and
  // makes seeds 2 and 3 give the same bytes.
  std::uint32_t state = seed | 1U;
  for (auto& byte : junk) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state);
    if (byte == 'R') byte = 'r';  // no accidental tag
  }
  return junk;
}

Bytes DemoArchive() {
  Bytes archive;
  PutTag(archive, "TOLVPAK1");
  Append(archive, JunkBytes(1500, 1));
  Append(archive, ToneWave(440.0, 0.5));
  Append(archive, JunkBytes(777, 2));
  Append(archive, RiffChunk("AVI ", JunkBytes(300, 3)));
  Append(archive, JunkBytes(123, 4));
  Append(archive, ToneWave(660.0, 0.4, 11025, 2));
  Append(archive, JunkBytes(2049, 5));
  // A wave whose data holds a whole second wave, as archives of archives do.
  Bytes nested = ToneWave(330.0, 0.2);
  Bytes outerBody;
  PutTag(outerBody, "fmt ");
  Put32(outerBody, 16);
  for (const std::uint16_t field : {std::uint16_t{1}, std::uint16_t{1}}) Put16(outerBody, field);
  Put32(outerBody, 8000);
  Put32(outerBody, 8000);
  Put16(outerBody, 1);
  Put16(outerBody, 8);
  PutTag(outerBody, "data");
  // The inner file counts whole, headers included: 4410 frames of 2 bytes make 8820, plus 44 bytes
  // of headers, 8864.
  Put32(outerBody, static_cast<std::uint32_t>(nested.size()));
  Append(outerBody, nested);
  Append(archive, RiffChunk("WAVE", outerBody));
  Append(archive, JunkBytes(999, 6));
  Append(archive, ToneWave(880.0, 0.3));
  Append(archive, JunkBytes(64, 7));
  return archive;
}

}  // namespace tolvane::samples
