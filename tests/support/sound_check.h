// Checking the sound that reached the audio device: SDL's disk driver records
// the device's samples, libsndfile decodes the file that was played.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tolvane::testing {

/// SDL's disk driver as the audio device for one scope: a device opened
/// meanwhile writes the float samples it plays, raw, to path (which it
/// empties first), as fast as it can or at the pace of a real device.
class DiskAudio {
 public:
  enum class Pace { Fast, RealTime };
  explicit DiskAudio(std::string path, Pace pace = Pace::Fast);

  /// The samples written, complete once the device has been closed.
  std::vector<float> Played() const;

 private:
  std::string path_;
  ScopedEnv env_;
};

/// A tone made by sox in dir: the output options (encoding, bits, type) as
/// given, a different sine in each channel, each starting away from 0.
std::string SoxTone(const TempDir& dir, const std::string& name,
                    const std::vector<std::string>& outputOptions, int rate, int channels,
                    const std::string& seconds = "0.2");

/// Whether sox takes path for a sound it reads whole: its header (sox --i)
/// and all its samples, each without a word on stderr; what sox said if not.
::testing::AssertionResult SoxReadsQuietly(const std::string& path);

/// Every sample of a sound file as libsndfile decodes it: interleaved floats,
/// integer formats scaled to [-1, 1).
std::vector<float> DecodedSamples(const std::string& path);

/// How much of a sound should have reached the device: the Whole of it, or
/// a Beginning only, as a sound that was stopped leaves: at least its first
/// sample, and not all of them, so that a sound that never started or was
/// never stopped fails.
enum class Extent { Whole, Beginning };

/// Whether played is silence, then expected (as much of it as extent says),
/// then only silence. expected must start with a sound sample, not 0, so
/// that its start cannot be taken for the silence before it.
::testing::AssertionResult PlayedSound(const std::vector<float>& played,
                                       const std::vector<float>& expected, Extent extent);

}  // namespace tolvane::testing
