#include "audio_device.h"

#include <algorithm>
#include <bit>
#include <string>

#include "media_player.h"
#include "shared_libraries.h"

namespace tolvane {
namespace {

// A small device buffer keeps Close quick. SDL_CloseAudioDevice waits for
// the buffer being played and then twice a buffer's time for the device to
// drain: three buffers in all, about three quarters of a second at SDL's
// default size. The largest power of two up to a fiftieth of a second's
// frames, within 128 to 1024, lasts 10 to 20 ms at every device rate (512
// frames at 44.1 and 48 kHz), so Close returns within about 60 ms.
Uint16 BufferFramesFor(int rate) {
  return static_cast<Uint16>(
      std::clamp(std::bit_floor(static_cast<unsigned>(rate) / 50U), 128U, 1024U));
}

// SDL 2 plays up to 7.1; it would report more as a device failure.
constexpr int kMaxChannels = 8;

void FillFromStream(void* stream, Uint8* buffer, int bytes) {
  static_cast<SoundStream*>(stream)->Fill(reinterpret_cast<float*>(buffer),
                                          static_cast<std::size_t>(bytes) / sizeof(float));
}

}  // namespace

AudioSubsystem::AudioSubsystem() {
  // The host program (Qt, or the CLI's Ctrl-C handling) owns the signals.
  media::Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (media::Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
    throw NoAudioOutput(std::string("no audio device: ") + media::Sdl().GetError());
  }
}

AudioSubsystem::~AudioSubsystem() { media::Sdl().QuitSubSystem(SDL_INIT_AUDIO); }

AudioDevice::AudioDevice(SoundStream& stream) {
  if (stream.File().Channels() > kMaxChannels) {
    throw MediaError("too many channels to play: " + std::to_string(stream.File().Channels()) +
                     ", at most " + std::to_string(kMaxChannels));
  }
  SDL_AudioSpec wanted{};
  wanted.freq = stream.Rate();
  wanted.format = AUDIO_F32SYS;
  wanted.channels = static_cast<Uint8>(stream.File().Channels());
  wanted.samples = BufferFramesFor(stream.Rate());
  wanted.callback = &FillFromStream;
  wanted.userdata = &stream;
  id_ = media::Sdl().OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (id_ == 0) throw NoAudioOutput(std::string("no audio device: ") + media::Sdl().GetError());
}

AudioDevice::~AudioDevice() { media::Sdl().CloseAudioDevice(id_); }

void AudioDevice::Resume() noexcept { media::Sdl().PauseAudioDevice(id_, 0); }

}  // namespace tolvane
