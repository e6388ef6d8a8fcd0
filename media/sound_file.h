// A wave file opened for decoding.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <memory>
#include <string>

namespace tolvane {

class SoundFile {
 public:
  /// Opens fileName for decoding, positioned at its first frame. Raises
  /// MediaError unless it is a wave file (RIFF form WAVE, also
  /// WAVE_FORMAT_EXTENSIBLE) that libsndfile decodes and that holds at least
  /// one frame. The file stays open, and so held, for the object's lifetime.
  explicit SoundFile(const std::string& fileName);

  int Channels() const noexcept { return info_.channels; }
  int SampleRate() const noexcept { return info_.samplerate; }

  /// Decodes up to `frames` frames into `out` as interleaved floats, integer
  /// formats scaled to [-1, 1). Returns how many it decoded: fewer than asked
  /// only at the end of the data or where the data cannot be decoded further.
  std::size_t ReadFrames(float* out, std::size_t frames) noexcept;

 private:
  struct Closer {
    void operator()(SNDFILE* file) const noexcept;
  };
  SF_INFO info_{};
  std::unique_ptr<SNDFILE, Closer> file_;
};

}  // namespace tolvane
