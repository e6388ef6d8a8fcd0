/*
 * Resamples decoded sound with an SDL audio stream. Read feeds decoded blocks into the stream
 * until it holds enough output, then takes out what was asked for. Once the file runs out the
 * stream is flushed and no more input is read; later calls only drain what is left.
 */
#include "rate_converter.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "media_player.h"
#include "shared_libraries.h"

namespace tolvane {
namespace {

// Input frames decoded per step: bounds the buffer whatever the ratio.
constexpr std::size_t kInputFrames = 4096;

SDL_AudioStream* NewStream(int channels, int fromRate, int toRate) {
  if (fromRate < kMinSourceRate || fromRate > kMaxSourceRate) {
    throw MediaError("cannot play a sample rate of " + std::to_string(fromRate) + " Hz, only " +
                     std::to_string(kMinSourceRate) + " to " + std::to_string(kMaxSourceRate) +
                     " Hz");
  }
  // Sample format and channel count are the same on both sides, so only the rate changes.
  SDL_AudioStream* stream =
      media::Sdl().NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), fromRate,
                                  AUDIO_F32SYS, static_cast<Uint8>(channels), toRate);
  if (stream == nullptr) {
    throw MediaError("cannot convert " + std::to_string(fromRate) + " Hz to " +
                     std::to_string(toRate) + " Hz: " + media::Sdl().GetError());
  }
  return stream;
}

}  // namespace

int DeviceRateFor(int sourceRate) noexcept {
  // 4000 Hz opens the device at 8000 and 384000 Hz at 192000, while 44100 Hz stays as it is.
  return std::clamp(sourceRate, kMinDeviceRate, kMaxDeviceRate);
}

RateConverter::RateConverter(int channels, int fromRate, int toRate)
    : channels_(channels),
      fromRate_(fromRate),
      toRate_(toRate),
      stream_(NewStream(channels, fromRate, toRate)),
      input_(kInputFrames * static_cast<std::size_t>(channels)) {}

RateConverter::~RateConverter() { media::Sdl().FreeAudioStream(stream_); }

std::size_t RateConverter::Read(SoundFile& file, float* out, std::size_t frames) noexcept {
  const auto frameBytes = static_cast<int>(sizeof(float)) * channels_;
  const int wanted = static_cast<int>(frames) * frameBytes;
  // Enough input for the output asked for, rounded up, in bounded steps.
  const auto step = static_cast<std::size_t>(std::clamp<std::int64_t>(
      static_cast<std::int64_t>(frames) * fromRate_ / toRate_ + 1, 1, kInputFrames));
  // SDL counts in bytes, and the resampler may hold some input back, so one step need not be
  // enough.
  while (!flushed_ && media::Sdl().AudioStreamAvailable(stream_) < wanted) {
    const std::size_t decoded = file.ReadFrames(input_.data(), step);
    if (decoded > 0 && media::Sdl().AudioStreamPut(stream_, input_.data(),
                                                   static_cast<int>(decoded) * frameBytes) != 0) {
      flushed_ = true;  // SDL is out of memory: end the sound here
    }
    // A short read is taken as the end of the file. Flushing releases the samples the resampler
    // still holds, which would otherwise be lost from the end of the sound.
    if (decoded < step) {
      media::Sdl().AudioStreamFlush(stream_);
      flushed_ = true;
    }
  }
  // Returns fewer bytes than wanted once the stream is drained, and a negative value on error,
  // which is reported as 0 frames.
  const int got = media::Sdl().AudioStreamGet(stream_, out, wanted);
  return got > 0 ? static_cast<std::size_t>(got / frameBytes) : 0;
}

}  // namespace tolvane
