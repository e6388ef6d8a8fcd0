// SDL2 and libsndfile, loaded when the first sound is opened rather than at
// program start. Linked the usual way they bring some fifty shared libraries
// (X11, Wayland, PulseAudio, the codecs) into every run of the CLI: about
// 12 ms before a scan, which never plays anything, reads its first byte.
#pragma once

#include <SDL2/SDL.h>
#include <sndfile.h>

namespace tolvane::media {

/// The SDL functions the player uses.
struct SdlFunctions {
  decltype(&::SDL_SetHint) SetHint;
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&::SDL_NewAudioStream) NewAudioStream;
  decltype(&::SDL_AudioStreamPut) AudioStreamPut;
  decltype(&::SDL_AudioStreamGet) AudioStreamGet;
  decltype(&::SDL_AudioStreamAvailable) AudioStreamAvailable;
  decltype(&::SDL_AudioStreamFlush) AudioStreamFlush;
  decltype(&::SDL_FreeAudioStream) FreeAudioStream;
};

/// The libsndfile functions the player uses.
struct SndfileFunctions {
  decltype(&::sf_open) open;
  decltype(&::sf_open_virtual) open_virtual;
  decltype(&::sf_readf_float) readf_float;
  decltype(&::sf_readf_double) readf_double;
  decltype(&::sf_strerror) strerror;
  decltype(&::sf_close) close;
  decltype(&::sf_command) command;
};

/// Loads the library at the first call and stays loaded for the rest of the
/// process (SDL's audio thread and libsndfile's handles may outlive any one
/// object). Raises MediaError when the library or a function is missing; a
/// later call tries again.
const SdlFunctions& Sdl();
const SndfileFunctions& Sndfile();

}  // namespace tolvane::media
