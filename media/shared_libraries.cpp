/*
 * Loads SDL2 and libsndfile at run time and collects their functions in tables. Each accessor
 * fills its table at the first call by opening the library and looking up every function by name,
 * and later calls return the same table. A missing library or function raises MediaError, so no
 * partly filled table is handed out.
 */
#include "shared_libraries.h"

#include <dlfcn.h>

#include <string>

#include "media_player.h"

namespace tolvane::media {
namespace {

// Has no destructor that closes the handle: the Load functions drop their Library on return, and
// the pointers they bound must stay valid.
class Library {
 public:
  // RTLD_NOW resolves the library's functions here, so an unresolved one fails the load instead of
  // a later call. RTLD_LOCAL keeps its symbols from being used to resolve those of libraries
  // loaded later.
  explicit Library(const char* soname)
      : soname_(soname), handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr)
      throw MediaError(std::string("cannot load ") + soname + ": " + ::dlerror());
  }

  template <class Function>
  void Bind(Function& function, const char* name) const {
    void* symbol = ::dlsym(handle_, name);
    if (symbol == nullptr) throw MediaError(std::string(soname_) + " lacks " + name);
    // Function is deduced from the table's field, whose type comes from the library's header, so
    // the name given must be that same function.
    function = reinterpret_cast<Function>(symbol);
  }

 private:
  const char* soname_;
  void* handle_;
};

SdlFunctions LoadSdl() {
  const Library library("libSDL2-2.0.so.0");
  SdlFunctions f{};
  library.Bind(f.SetHint, "SDL_SetHint");
  library.Bind(f.InitSubSystem, "SDL_InitSubSystem");
  library.Bind(f.QuitSubSystem, "SDL_QuitSubSystem");
  library.Bind(f.GetError, "SDL_GetError");
  library.Bind(f.OpenAudioDevice, "SDL_OpenAudioDevice");
  library.Bind(f.CloseAudioDevice, "SDL_CloseAudioDevice");
  library.Bind(f.PauseAudioDevice, "SDL_PauseAudioDevice");
  library.Bind(f.NewAudioStream, "SDL_NewAudioStream");
  library.Bind(f.AudioStreamPut, "SDL_AudioStreamPut");
  library.Bind(f.AudioStreamGet, "SDL_AudioStreamGet");
  library.Bind(f.AudioStreamAvailable, "SDL_AudioStreamAvailable");
  library.Bind(f.AudioStreamFlush, "SDL_AudioStreamFlush");
  library.Bind(f.FreeAudioStream, "SDL_FreeAudioStream");
  return f;
}

SndfileFunctions LoadSndfile() {
  const Library library("libsndfile.so.1");
  SndfileFunctions f{};
  library.Bind(f.open, "sf_open");
  library.Bind(f.open_virtual, "sf_open_virtual");
  library.Bind(f.readf_float, "sf_readf_float");
  library.Bind(f.readf_double, "sf_readf_double");
  library.Bind(f.strerror, "sf_strerror");
  library.Bind(f.close, "sf_close");
  library.Bind(f.command, "sf_command");
  return f;
}

}  // namespace

const SdlFunctions& Sdl() {
  // Initialised once even when threads race to call it; if LoadSdl throws, the static stays
  // uninitialised and the next call runs it again.
  static const SdlFunctions functions = LoadSdl();
  return functions;
}

const SndfileFunctions& Sndfile() {
  static const SndfileFunctions functions = LoadSndfile();
  return functions;
}

}  // namespace tolvane::media
