// Synthesised content for the demo file, the tests and the benchmarks:
// tones as complete wave files, and a small "game archive" that hides some.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::samples {

using Bytes = std::vector<std::uint8_t>;

/// A complete 16-bit PCM wave file (RIFF, fmt, data) holding a sine tone.
Bytes ToneWave(double frequency, double seconds, int sampleRate = 22050, int channels = 1);

/// A RIFF chunk with the given form type ("WAVE", "AVI ", ...) and body,
/// its length field set to 4 + body.size().
Bytes RiffChunk(const std::string& formType, const Bytes& body);

/// count pseudo-random bytes from seed, free of "RIFF".
Bytes JunkBytes(std::size_t count, std::uint32_t seed);

/// The demo archive: tones between junk, one non-wave RIFF chunk, one wave
/// nested inside another's data. Same bytes on every call.
Bytes DemoArchive();

void Append(Bytes& to, const Bytes& from);

}  // namespace tolvane::samples
