// An SDL audio output device that plays a SoundStream.
#pragma once

#include <SDL2/SDL.h>

#include "sound_stream.h"

namespace tolvane {

/// Keeps SDL's audio subsystem up while it lives. SDL counts these
/// references, so the subsystem is shut down again once no device is held,
/// and the driver (SDL_AUDIODRIVER) is chosen afresh at the next open.
class AudioSubsystem {
 public:
  /// Raises MediaError when no audio driver can be started.
  AudioSubsystem();
  ~AudioSubsystem();
  AudioSubsystem(const AudioSubsystem&) = delete;
  AudioSubsystem& operator=(const AudioSubsystem&) = delete;
};

class AudioDevice {
 public:
  /// Opens the default output device, paused, for float samples at the
  /// stream's Rate() and channel count; SDL converts when the hardware wants
  /// something else. Raises MediaError when no device can be had. From
  /// Resume() on, SDL's audio thread calls stream.Fill(), which must outlive
  /// this object.
  explicit AudioDevice(SoundStream& stream);
  /// Stops at once; when it returns, the audio thread has left the stream.
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  void Resume() noexcept;

 private:
  AudioSubsystem subsystem_;
  SDL_AudioDeviceID id_ = 0;
};

}  // namespace tolvane
