#include "find_sound.h"

#include <algorithm>
#include <limits>

#include "media_player.h"
#include "scan/errors.h"
#include "sound_file.h"

namespace tolvane {
namespace {

/// The find's own bytes, as far as the file holds them.
SoundFile OpenFind(const std::string& fileName, const FindDetails& details) {
  return SoundFile(fileName, details.offset, details.End() - details.offset);
}

// Samples decoded at a time, whatever the channel count.
constexpr std::size_t kBlockSamples = 1 << 16;

}  // namespace

void CheckPlayable(const std::string& fileName, FindDetails& details) {
  try {
    OpenFind(fileName, details);
    details.playable = true;
  } catch (const MediaError& error) {
    details.playable = false;
    details.notes.emplace_back(error.what());
    if (details.verdict == Verdict::Ok) details.verdict = Verdict::Undecodable;
  } catch (const Error& error) {
    details.playable = false;
    details.notes.push_back(std::string("cannot be read: ") + MessageText(error.what()));
  }
}

std::vector<WaveformColumn> Waveform(const std::string& fileName, const FindDetails& details,
                                     int columns) {
  SoundFile sound = OpenFind(fileName, details);
  const std::int64_t frames = sound.Frames();
  const auto channels = static_cast<std::size_t>(sound.Channels());
  const std::int64_t count = std::min<std::int64_t>(std::max(columns, 1), frames);
  std::vector<WaveformColumn> picture(static_cast<std::size_t>(count));
  // Column c holds the frames f with c * frames <= f * count < (c + 1) * frames.
  const auto columnEnd = [&](std::int64_t c) { return ((c + 1) * frames + count - 1) / count; };
  const std::size_t blockFrames = std::max<std::size_t>(1, kBlockSamples / channels);
  std::vector<float> block(blockFrames * channels);
  std::int64_t frame = 0;
  std::int64_t column = 0;
  std::int64_t end = columnEnd(0);
  float low = std::numeric_limits<float>::max();
  float high = std::numeric_limits<float>::lowest();
  while (column < count) {
    const std::size_t got = sound.ReadFrames(block.data(), blockFrames);
    if (got == 0) break;  // the data ends early, or cannot be decoded further
    const float* samples = block.data();
    for (std::size_t left = got; left > 0 && column < count;) {
      const auto take = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(left), end - frame));
      for (const float* s = samples; s != samples + take * channels; ++s) {
        low = *s < low ? *s : low;
        high = *s > high ? *s : high;
      }
      samples += take * channels;
      left -= take;
      frame += static_cast<std::int64_t>(take);
      if (frame == end) {
        picture[static_cast<std::size_t>(column)] = {low, high};
        low = std::numeric_limits<float>::max();
        high = std::numeric_limits<float>::lowest();
        if (++column < count) end = columnEnd(column);
      }
    }
  }
  if (column < count && low <= high) picture[static_cast<std::size_t>(column)] = {low, high};
  return picture;
}

}  // namespace tolvane
