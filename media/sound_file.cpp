/*
 * Opens a sound with libsndfile, by path or as a byte range of a source, and decodes it into
 * interleaved samples. Both constructors fill info_ while opening and end in CheckOpened(), which
 * throws unless there is a handle and at least one frame. Float and double reads advance the same
 * position in that handle.
 */
#include "sound_file.h"

#include <utility>

#include "file_range.h"
#include "media_player.h"
#include "shared_libraries.h"

namespace tolvane {
namespace {

bool IsWave(const SF_INFO& info) {
  // The mask drops the subtype and endianness bits: WAV with 16-bit PCM, 0x010002, becomes
  // 0x010000 and matches.
  const int container = info.format & SF_FORMAT_TYPEMASK;
  return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

}  // namespace

SoundFile::SoundFile(const std::string& fileName, SoundKinds kinds)
    : file_(media::Sndfile().open(fileName.c_str(), SFM_READ, &info_)) {
  CheckOpened(kinds);
}

SoundFile::SoundFile(std::shared_ptr<ByteSource> file, std::int64_t offset, std::int64_t length,
                     SoundKinds kinds)
    : range_(std::make_unique<FileRange>(std::move(file), offset, length)) {
  file_.reset(
      media::Sndfile().open_virtual(&FileRange::Callbacks(), SFM_READ, &info_, range_.get()));
  CheckOpened(kinds);
}

// Defined here, where FileRange is complete, as unique_ptr needs to delete it.
SoundFile::~SoundFile() = default;

void SoundFile::CheckOpened(SoundKinds kinds) {
  if (!file_) {
    // With no handle to ask, a null one gives the reason for the last failed open.
    throw MediaError(std::string("not a sound that can be decoded: ") +
                     media::Sndfile().strerror(nullptr));
  }
  if (kinds == SoundKinds::Waves && !IsWave(info_))
    throw MediaError("not a wave file (RIFF form WAVE)");
  // libsndfile accepts an empty data chunk; there is nothing to play then.
  if (info_.frames <= 0) {
    throw MediaError(kinds == SoundKinds::Waves ? "the wave holds no sound: its data chunk is empty"
                                                : "the sound holds no frames");
  }
}

std::size_t SoundFile::ReadFrames(double* out, std::size_t frames) noexcept {
  // A negative count must become 0, as the cast to size_t would make it huge.
  const sf_count_t read =
      media::Sndfile().readf_double(file_.get(), out, static_cast<sf_count_t>(frames));
  return read > 0 ? static_cast<std::size_t>(read) : 0;
}

std::string SoundFile::Encoding() const {
  SF_FORMAT_INFO format{};
  format.format = info_.format & SF_FORMAT_SUBMASK;
  // This query needs no open file and returns 0 on success.
  if (media::Sndfile().command(nullptr, SFC_GET_FORMAT_INFO, &format, sizeof format) != 0 ||
      format.name == nullptr) {
    return "unknown";
  }
  return format.name;
}

void SoundFile::Closer::operator()(SNDFILE* file) const noexcept { media::Sndfile().close(file); }

std::size_t SoundFile::ReadFrames(float* out, std::size_t frames) noexcept {
  const sf_count_t read =
      media::Sndfile().readf_float(file_.get(), out, static_cast<sf_count_t>(frames));
  return read > 0 ? static_cast<std::size_t>(read) : 0;
}

}  // namespace tolvane
