// The media player: plays a wave file on the sound device. Four operations,
// with the results the Play command relies on.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace tolvane {

/// A failed open: the file is not a wave the decoder reads, or no sound
/// device can be had. what() says which, in words for a person.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A failed open because no sound output can be had (no audio driver
/// starts, or the device cannot be opened): nothing of this sound's fault.
/// what() holds SDL's own words.
class NoAudioOutput final : public MediaError {
 public:
  using MediaError::MediaError;
};

/// What Open() accepts: waves only, as the window program's Play always
/// has, or a sound of any format the decoder reads (AIFF, FLAC, Ogg, MP3, ...).
enum class SoundKinds { Waves, Any };

class MediaPlayer {
 public:
  MediaPlayer();
  ~MediaPlayer();  // closes
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  /// Stores the name that the next Open() uses; nothing else happens.
  void SetFileName(const std::string& fileName);
  const std::string& FileName() const;

  /// Closes a device still held, then opens FileName() and a sound device,
  /// positioned at the start. Raises MediaError on any failure and then
  /// holds nothing: a file the decoder cannot read, a RIFF chunk of another
  /// form, a damaged header, a data chunk of 0 bytes, no audio device.
  /// With SoundKinds::Any a sound of another format is played as well.
  void Open(SoundKinds kinds = SoundKinds::Waves);
  /// Moves the opened sound's start to seconds from its beginning (within
  /// it), before Play(); does nothing when nothing is open.
  void SkipTo(double seconds);
  /// Starts playing from the current position and returns at once; playback
  /// goes on by itself on the audio thread. Does nothing when nothing is open.
  void Play();
  /// Scales the samples played from now on, of this sound and the next
  /// ones, by volume, taken within 0 (silence) to 1 (as decoded, the start).
  void SetVolume(double volume);
  /// Stops playback at once and releases the device and the file; does
  /// nothing when nothing is open. Never raises.
  void Close() noexcept;

  /// Whether a device is held (open, playing or played to its end).
  bool IsOpen() const;
  /// Whether everything opened has been played (true when nothing is open).
  bool Finished() const;
  /// Seconds from the start of the sound to where it plays now (within a
  /// device buffer's time); 0 when nothing is open.
  double Position() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tolvane
