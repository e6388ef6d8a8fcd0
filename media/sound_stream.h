// A sound file as the sequence of buffers that the audio device asks for.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "rate_converter.h"
#include "sound_file.h"

namespace tolvane {

class SoundStream {
 public:
  /// Opens the file as SoundFile does (same MediaError), and a converter
  /// when its rate is not one the device is opened at.
  SoundStream(const std::string& fileName, SoundKinds kinds);

  const SoundFile& File() const noexcept { return file_; }
  /// The rate of the samples Fill() delivers: DeviceRateFor() the file's.
  int Rate() const noexcept { return DeviceRateFor(file_.SampleRate()); }

  /// Passes over the sound's first seconds (at most all but its last frame),
  /// decoding and dropping them, so that Fill() goes on from there. Only
  /// before the device first asks for a buffer.
  void SkipTo(double seconds);

  /// Fills a device buffer of `count` interleaved float samples: the next
  /// frames of the file, then silence once they have run out. Called on the
  /// audio thread only, one call at a time.
  void Fill(float* out, std::size_t count) noexcept;
  /// The factor Fill() scales the samples by from its next buffer on, 0 to
  /// 1; 1 at first. Safe to call while the audio thread fills.
  void SetVolume(float volume) noexcept { volume_.store(volume, std::memory_order_relaxed); }

  /// Whether every frame has been handed on and the device has since taken
  /// enough silence to have pushed the last of them through its own
  /// buffers. Safe to ask from any thread.
  bool Finished() const noexcept { return finished_.load(std::memory_order_acquire); }
  /// Seconds of the sound handed to the device so far: where playback is,
  /// give or take one device buffer. Safe to ask from any thread.
  double Position() const noexcept {
    return static_cast<double>(delivered_.load(std::memory_order_relaxed)) / Rate();
  }

 private:
  SoundFile file_;
  std::unique_ptr<RateConverter> converter_;
  bool exhausted_ = false;
  int silentBuffers_ = 0;
  std::atomic<bool> finished_{false};
  std::atomic<float> volume_{1.0f};
  std::atomic<std::int64_t> delivered_{0};  // frames at Rate()
};

}  // namespace tolvane
