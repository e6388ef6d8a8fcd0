/*
 * Produces, decodes and compares sound for the playback tests. SoxTone() makes a file,
 * DecodedSamples() gives the samples it should yield, and DiskAudio::Played() gives what the
 * device wrote. PlayedSound() then lines the two up by skipping leading silence, and demands exact
 * equality from there on. DiskAudio works through environment variables, so it has to exist before
 * the device is opened.
 */
#include "support/sound_check.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/run_program.h"

namespace tolvane::testing {
namespace {

bool Silent(float sample) { return sample == 0.0f; }

}  // namespace

DiskAudio::DiskAudio(std::string path, Pace pace) : path_(std::move(path)) {
  env_.Set("SDL_AUDIODRIVER", "disk");
  // Uses path_ because the parameter path has already been moved from.
  env_.Set("SDL_DISKAUDIOFILE", path_);
  // Without a delay the disk driver's pace is that of a real device.
  env_.Set("SDL_DISKAUDIODELAY",
           pace == Pace::Fast ? std::optional<std::string>("0") : std::nullopt);
}

std::vector<float> DiskAudio::Played() const {
  const auto bytes = ReadAll(path_);
  // The division drops an incomplete float at the end: 10 bytes give 2 samples.
  std::vector<float> samples(bytes.size() / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

std::string SoxTone(const TempDir& dir, const std::string& name,
                    const std::vector<std::string>& outputOptions, int rate, int channels,
                    const std::string& seconds) {
  const std::string path = dir.Path(name);
  std::vector<std::string> args{"-n", "-r", std::to_string(rate), "-c", std::to_string(channels)};
  args.insert(args.end(), outputOptions.begin(), outputOptions.end());
  args.insert(args.end(), {path, "synth", seconds});
  for (int channel = 0; channel < channels; ++channel) {
    // Channel 0 gets 330 Hz, channel 1 gets 440 Hz, and so on. The last two values are offset and
    // phase: a quarter of a cycle starts the sine at its peak, so the first sample isn't the zero
    // that PlayedSound() refuses.
    args.insert(args.end(), {"sine", std::to_string(330 + 110 * channel), "0", "25"});
  }
  args.insert(args.end(), {"gain", "-6"});
  const auto sox = RunProgram("sox", args);
  if (sox.status != 0) throw std::runtime_error("sox failed: " + sox.err);
  return path;
}

::testing::AssertionResult SoxReadsQuietly(const std::string& path) {
  // The first run reads only the header; the second decodes all the samples into sox's null
  // output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--i", path}, std::vector<std::string>{path, "-n"}}) {
    const ProgramResult sox = RunProgram("sox", args);
    if (sox.status != 0 || !sox.err.empty()) {
      return ::testing::AssertionFailure() << "sox " << args[0] << ": " << sox.err;
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<float> DecodedSamples(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // There is no handle after a failed open, so the library's error for a null handle is the one to
  // report.
  if (file == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
  std::vector<float> samples;
  std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
  sf_count_t frames = 0;
  while ((frames = sf_readf_float(file, block.data(), 4096)) > 0) {
    // The last block is usually short, so only the frames just read are copied; the rest of block
    // is left over from the round before.
    samples.insert(samples.end(), block.begin(), block.begin() + frames * info.channels);
  }
  sf_close(file);
  return samples;
}

::testing::AssertionResult PlayedSound(const std::vector<float>& played,
                                       const std::vector<float>& expected, Extent extent) {
  if (expected.empty() || Silent(expected.front())) {
    return ::testing::AssertionFailure() << "the expected sound must start with a sound sample";
  }
  const auto start = std::find_if_not(played.begin(), played.end(), Silent);
  // Trailing silence counts here too: 10 zeros, a sound of 100 samples and 50 zeros give 150, and
  // compared is then capped at 100.
  const auto soundLength = static_cast<std::size_t>(played.end() - start);
  const std::size_t compared = std::min(soundLength, expected.size());
  if (compared == 0) {
    return ::testing::AssertionFailure()
           << "no sound reached the device, only " << played.size() << " samples of silence";
  }
  if (extent == Extent::Whole && compared < expected.size()) {
    return ::testing::AssertionFailure()
           << "only " << soundLength << " of " << expected.size() << " samples reached the device";
  }
  if (extent == Extent::Beginning && compared == expected.size()) {
    return ::testing::AssertionFailure()
           << "all " << expected.size() << " samples reached the device: the sound was not stopped";
  }
  const auto [got, wanted] = std::mismatch(start, start + compared, expected.begin());
  if (got != start + compared) {
    return ::testing::AssertionFailure()
           << "sample " << (wanted - expected.begin()) << " of the sound reached the device as "
           << *got << ", expected " << *wanted;
  }
  // For a Beginning, compared reaches the end of played, so this finds nothing; after a Whole
  // sound it checks the rest.
  const auto noise = std::find_if_not(start + compared, played.end(), Silent);
  if (noise != played.end()) {
    return ::testing::AssertionFailure() << "a sample " << *noise << " follows the sound at "
                                         << (noise - (start + compared)) << " samples after it";
  }
  return ::testing::AssertionSuccess()
         << compared << " samples after " << (start - played.begin()) << " of silence";
}

}  // namespace tolvane::testing
