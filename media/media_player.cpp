/*
 * Plays one sound at a time by pairing a decoding stream with the audio device that pulls from it.
 * Open builds the pair, Play resumes the device, and Close destroys both. The file name and volume
 * live outside the pair, so they carry over from one sound to the next.
 */
#include "media_player.h"

#include <algorithm>

#include "audio_device.h"
#include "sound_stream.h"

namespace tolvane {
namespace {

/// An opened sound and the device playing it. The device is declared last so
/// that it is closed, and the audio thread gone, before the file is.
struct Playback {
  // The device is handed a reference to the stream, so the stream has to be constructed first.
  Playback(const std::string& fileName, SoundKinds kinds)
      : stream(fileName, kinds), device(stream) {}
  SoundStream stream;
  AudioDevice device;
};

}  // namespace

struct MediaPlayer::Impl {
  std::string fileName;
  float volume = 1.0f;
  std::unique_ptr<Playback> playback;
};

MediaPlayer::MediaPlayer() : impl_(std::make_unique<Impl>()) {}

MediaPlayer::~MediaPlayer() { Close(); }

void MediaPlayer::SetFileName(const std::string& fileName) { impl_->fileName = fileName; }

const std::string& MediaPlayer::FileName() const { return impl_->fileName; }

void MediaPlayer::Open(SoundKinds kinds) {
  // The old device is released before the new one is requested. If the Playback constructor then
  // throws, playback stays null and IsOpen() is false.
  Close();
  impl_->playback = std::make_unique<Playback>(impl_->fileName, kinds);
  // A new stream knows nothing of a volume set earlier, so it is passed on before Play() can
  // start.
  impl_->playback->stream.SetVolume(impl_->volume);
}

void MediaPlayer::SetVolume(double volume) {
  impl_->volume = static_cast<float>(std::clamp(volume, 0.0, 1.0));
  if (impl_->playback) impl_->playback->stream.SetVolume(impl_->volume);
}

void MediaPlayer::SkipTo(double seconds) {
  if (impl_->playback) impl_->playback->stream.SkipTo(seconds);
}

void MediaPlayer::Play() {
  if (impl_->playback) impl_->playback->device.Resume();
}

void MediaPlayer::Close() noexcept { impl_->playback.reset(); }

bool MediaPlayer::IsOpen() const { return impl_->playback != nullptr; }

bool MediaPlayer::Finished() const {
  return !impl_->playback || impl_->playback->stream.Finished();
}

double MediaPlayer::Position() const {
  return impl_->playback ? impl_->playback->stream.Position() : 0.0;
}

}  // namespace tolvane
