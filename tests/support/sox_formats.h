// Every wave encoding the player decodes, as sox writes it.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace tolvane::testing {

struct SoxFormat {
  const char* name;
  std::vector<std::string> soxOptions;
  int rate;
  int channels;
  int sndfileFormat;  ///< what libsndfile reports for the file sox writes
};

/// sox writes WAVE_FORMAT_EXTENSIBLE for more than 16 bits unless told "wavpcm".
inline std::vector<SoxFormat> SoxWaveFormats() {
  constexpr int wav = SF_FORMAT_WAV;
  return {
      {"8-bit PCM", {"-e", "unsigned", "-b", "8"}, 11025, 1, wav | SF_FORMAT_PCM_U8},
      {"16-bit PCM", {"-e", "signed", "-b", "16"}, 44100, 2, wav | SF_FORMAT_PCM_16},
      {"24-bit PCM", {"-t", "wavpcm", "-b", "24"}, 22050, 1, wav | SF_FORMAT_PCM_24},
      {"32-bit PCM", {"-t", "wavpcm", "-b", "32"}, 8000, 1, wav | SF_FORMAT_PCM_32},
      {"32-bit float", {"-e", "float", "-b", "32"}, 48000, 2, wav | SF_FORMAT_FLOAT},
      {"64-bit float", {"-e", "float", "-b", "64"}, 16000, 1, wav | SF_FORMAT_DOUBLE},
      {"mu-law", {"-e", "mu-law"}, 8000, 1, wav | SF_FORMAT_ULAW},
      {"A-law", {"-e", "a-law"}, 8000, 2, wav | SF_FORMAT_ALAW},
      {"MS ADPCM", {"-e", "ms-adpcm"}, 22050, 2, wav | SF_FORMAT_MS_ADPCM},
      {"IMA ADPCM", {"-e", "ima-adpcm"}, 11025, 1, wav | SF_FORMAT_IMA_ADPCM},
      {"GSM 6.10", {"-e", "gsm"}, 8000, 1, wav | SF_FORMAT_GSM610},
      {"extensible 24-bit", {"-b", "24"}, 48000, 6, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
  };
}

}  // namespace tolvane::testing
