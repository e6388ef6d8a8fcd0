#include "sound_file.h"

#include "media_player.h"

namespace tolvane {
namespace {

bool IsWave(const SF_INFO& info) {
  const int container = info.format & SF_FORMAT_TYPEMASK;
  return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

}  // namespace

SoundFile::SoundFile(const std::string& fileName)
    : file_(sf_open(fileName.c_str(), SFM_READ, &info_)) {
  if (!file_) {
    throw MediaError(std::string("not a sound that can be decoded: ") + sf_strerror(nullptr));
  }
  if (!IsWave(info_)) throw MediaError("not a wave file (RIFF form WAVE)");
  // libsndfile accepts an empty data chunk; there is nothing to play then.
  if (info_.frames <= 0) throw MediaError("the wave holds no sound: its data chunk is empty");
}

std::size_t SoundFile::ReadFrames(float* out, std::size_t frames) noexcept {
  const sf_count_t read = sf_readf_float(file_.get(), out, static_cast<sf_count_t>(frames));
  return read > 0 ? static_cast<std::size_t>(read) : 0;
}

}  // namespace tolvane
