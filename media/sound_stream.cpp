#include "sound_stream.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tolvane {
namespace {

// Silent buffers that the device must ask for after the one holding the last
// frames before the sound counts as played. SDL asks for a buffer only after
// it has passed the previous one on to the device (through its conversion
// stream when the device wants another format), so by the second the final
// frames have left SDL and reached the device.
constexpr int kDrainBuffers = 2;

// Frames decoded and dropped at a time by SkipTo().
constexpr std::size_t kSkipBlockFrames = 4096;

}  // namespace

SoundStream::SoundStream(const std::string& fileName, SoundKinds kinds) : file_(fileName, kinds) {
  if (Rate() != file_.SampleRate()) {
    converter_ = std::make_unique<RateConverter>(file_.Channels(), file_.SampleRate(), Rate());
  }
}

void SoundStream::SkipTo(double seconds) {
  const std::int64_t last = std::max<std::int64_t>(0, file_.Frames() - 1);
  const auto frames = std::clamp<std::int64_t>(std::llround(seconds * file_.SampleRate()), 0, last);
  const auto channels = static_cast<std::size_t>(file_.Channels());
  std::vector<float> dropped(kSkipBlockFrames * channels);
  std::int64_t skipped = 0;
  while (skipped < frames) {
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(kSkipBlockFrames, frames - skipped));
    const std::size_t got = file_.ReadFrames(dropped.data(), want);
    if (got == 0) break;
    skipped += static_cast<std::int64_t>(got);
  }
  delivered_.store(skipped * Rate() / file_.SampleRate(), std::memory_order_relaxed);
}

void SoundStream::Fill(float* out, std::size_t count) noexcept {
  const auto channels = static_cast<std::size_t>(file_.Channels());
  const std::size_t frames = count / channels;
  std::size_t decoded = 0;
  if (!exhausted_) {
    decoded = converter_ ? converter_->Read(file_, out, frames) : file_.ReadFrames(out, frames);
    delivered_.fetch_add(static_cast<std::int64_t>(decoded), std::memory_order_relaxed);
  }
  std::fill(out + decoded * channels, out + count, 0.0f);
  if (const float volume = volume_.load(std::memory_order_relaxed); volume != 1.0f) {
    std::for_each(out, out + decoded * channels, [volume](float& sample) { sample *= volume; });
  }
  if (!exhausted_) {
    exhausted_ = decoded < frames;
  } else if (silentBuffers_ < kDrainBuffers && ++silentBuffers_ == kDrainBuffers) {
    finished_.store(true, std::memory_order_release);
  }
}

}  // namespace tolvane
