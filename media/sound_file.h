// A wave file opened for decoding.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "media_player.h"

namespace tolvane {

class FileRange;
class ByteSource;

class SoundFile {
 public:
  /// Opens fileName for decoding, positioned at its first frame. Raises
  /// MediaError unless it is a wave file (RIFF form WAVE, also
  /// WAVE_FORMAT_EXTENSIBLE) that libsndfile decodes and that holds at least
  /// one frame. The file stays open, and so held, for the object's lifetime.
  /// With SoundKinds::Any a sound of any format libsndfile decodes passes.
  SoundFile(const std::string& fileName, SoundKinds kinds = SoundKinds::Waves);
  /// Opens the bytes [offset, offset + length) of an open file (or of a
  /// stream's decoded bytes) in place, as if they were a file of their own
  /// (clipped to their end), with the same checks; file stays open while
  /// this object lives.
  SoundFile(std::shared_ptr<ByteSource> file, std::int64_t offset, std::int64_t length,
            SoundKinds kinds = SoundKinds::Waves);
  ~SoundFile();

  int Channels() const noexcept { return info_.channels; }
  int SampleRate() const noexcept { return info_.samplerate; }
  std::int64_t Frames() const noexcept { return info_.frames; }
  /// The decoder's name of the encoding ("Signed 16 bit PCM", "Vorbis",
  /// "MPEG Layer III", ...).
  std::string Encoding() const;

  /// Decodes up to `frames` frames into `out` as interleaved floats, integer
  /// formats scaled to [-1, 1). Returns how many it decoded: fewer than asked
  /// only at the end of the data or where the data cannot be decoded further.
  std::size_t ReadFrames(float* out, std::size_t frames) noexcept;
  /// The same as doubles, which hold every integer sample of up to 32 bits
  /// exactly.
  std::size_t ReadFrames(double* out, std::size_t frames) noexcept;
  /// The encoding, as libsndfile's SF_FORMAT_ subtype (SF_FORMAT_PCM_16, ...).
  int Subtype() const noexcept { return info_.format & SF_FORMAT_SUBMASK; }

 private:
  struct Closer {
    void operator()(SNDFILE* file) const noexcept;
  };
  /// Raises MediaError with libsndfile's reason unless file_ holds a wave.
  void CheckOpened(SoundKinds kinds);

  SF_INFO info_{};
  // Declared before file_: libsndfile reads through it until file_ closes.
  std::unique_ptr<FileRange> range_;
  std::unique_ptr<SNDFILE, Closer> file_;
};

}  // namespace tolvane
