// Sound at a rate the device takes: a wave of an unusual rate is resampled by
// SDL's audio stream, so that the device never runs at a rate whose buffers
// last seconds, or at one it cannot play. Rates no sound is recorded at
// (1 Hz, 10 MHz) are refused: SDL would buffer the whole sound, and at 1 Hz
// a small file grows to gigabytes of samples.
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <vector>

#include "sound_file.h"

namespace tolvane {

/// The rate the device is opened at for a sound of sourceRate: the rate
/// itself inside [kMinDeviceRate, kMaxDeviceRate], else the nearer bound.
inline constexpr int kMinDeviceRate = 8000;
inline constexpr int kMaxDeviceRate = 192000;
int DeviceRateFor(int sourceRate) noexcept;

/// The rates a wave may have to be played at all.
inline constexpr int kMinSourceRate = 1000;
inline constexpr int kMaxSourceRate = 1000000;

class RateConverter {
 public:
  /// Converts interleaved float frames of `channels` channels from fromRate
  /// to toRate. MediaError for a fromRate outside kMinSourceRate to
  /// kMaxSourceRate, or when SDL cannot convert between the two.
  RateConverter(int channels, int fromRate, int toRate);
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  /// Fills out with up to `frames` frames at toRate, decoding from file as
  /// needed. Fewer only once the file has run out and everything has been
  /// passed on. For the audio thread: allocates nothing.
  std::size_t Read(SoundFile& file, float* out, std::size_t frames) noexcept;

 private:
  int channels_;
  int fromRate_;
  int toRate_;
  SDL_AudioStream* stream_;
  std::vector<float> input_;
  bool flushed_ = false;
};

}  // namespace tolvane
