#include "find_sound.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/errors.h"
#include "media_player.h"
#include "sound_file.h"

namespace tolvane {
namespace {

/// The find's own bytes, as far as the file holds them, as a sound of kinds.
SoundFile OpenFind(const std::shared_ptr<WindowReader>& file, const FindDetails& details,
                   SoundKinds kinds = SoundKinds::Waves) {
  return SoundFile(file, details.offset, details.End() - details.offset, kinds);
}

// Samples decoded at a time, whatever the channel count.
constexpr std::size_t kBlockSamples = 1 << 16;

/// Lowers low and raises high to the extremes of count samples. Eight
/// running extremes side by side, which the compiler turns into vector
/// instructions: a 10-minute find has some 50 million samples.
void Widen(const float* samples, std::size_t count, float& low, float& high) {
  constexpr std::size_t kLanes = 8;
  std::array<float, kLanes> lows;
  std::array<float, kLanes> highs;
  lows.fill(low);
  highs.fill(high);
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) {
      lows[k] = samples[i + k] < lows[k] ? samples[i + k] : lows[k];
      highs[k] = samples[i + k] > highs[k] ? samples[i + k] : highs[k];
    }
  }
  for (; i < count; ++i) {
    lows[0] = std::min(lows[0], samples[i]);
    highs[0] = std::max(highs[0], samples[i]);
  }
  low = *std::min_element(lows.begin(), lows.end());
  high = *std::max_element(highs.begin(), highs.end());
}

}  // namespace

void CheckPlayable(const std::shared_ptr<WindowReader>& file, FindDetails& details) {
  try {
    OpenFind(file, details);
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

SoundFacts DescribeSound(const std::shared_ptr<ByteSource>& file, std::int64_t offset,
                         std::int64_t size) {
  SoundFacts facts;
  try {
    const SoundFile sound(file, offset, size, SoundKinds::Any);
    facts.playable = true;
    facts.channels = sound.Channels();
    facts.rate = sound.SampleRate();
    facts.frames = sound.Frames();
    facts.seconds = static_cast<double>(facts.frames) / facts.rate;
    facts.encoding = sound.Encoding();
  } catch (const MediaError& error) {
    facts.reason = error.what();
  } catch (const Error& error) {
    facts.reason = std::string("cannot be read: ") + MessageText(error.what());
  }
  return facts;
}

std::vector<WaveformTrace> Waveform(const std::string& fileName, const FindDetails& details,
                                    int columns, int maxTraces) {
  // A RIFF WAVE find is pictured as the player plays it; a sound of another
  // format (its form the format's name) as the decoder reads it.
  SoundFile sound = OpenFind(std::make_shared<WindowReader>(fileName), details,
                             details.form == "WAVE" ? SoundKinds::Waves : SoundKinds::Any);
  const std::int64_t frames = sound.Frames();
  const auto channels = static_cast<std::size_t>(sound.Channels());
  const std::size_t traces =
      channels <= static_cast<std::size_t>(std::max(maxTraces, 1)) ? channels : 1;
  const std::int64_t count = std::min<std::int64_t>(std::max(columns, 1), frames);
  std::vector<WaveformTrace> picture(traces, WaveformTrace(static_cast<std::size_t>(count)));
  // Column c holds the frames f with c * frames <= f * count < (c + 1) * frames.
  const auto columnEnd = [&](std::int64_t c) { return ((c + 1) * frames + count - 1) / count; };
  const std::size_t blockFrames = std::max<std::size_t>(1, kBlockSamples / channels);
  std::vector<float> block(blockFrames * channels);
  std::int64_t frame = 0;
  std::int64_t column = 0;
  std::int64_t end = columnEnd(0);
  std::vector<float> low(traces, std::numeric_limits<float>::max());
  std::vector<float> high(traces, std::numeric_limits<float>::lowest());
  // Takes frames of interleaved samples into the column under way.
  const auto take = [&](const float* samples, std::size_t frameCount) {
    if (traces == 1) {
      Widen(samples, frameCount * channels, low[0], high[0]);
      return;
    }
    for (std::size_t f = 0; f < frameCount; ++f) {
      for (std::size_t c = 0; c < channels; ++c) {
        const float sample = samples[f * channels + c];
        low[c] = std::min(low[c], sample);
        high[c] = std::max(high[c], sample);
      }
    }
  };
  const auto close = [&](std::int64_t at) {
    for (std::size_t t = 0; t < traces; ++t) {
      if (low[t] <= high[t]) picture[t][static_cast<std::size_t>(at)] = {low[t], high[t]};
      low[t] = std::numeric_limits<float>::max();
      high[t] = std::numeric_limits<float>::lowest();
    }
  };
  while (column < count) {
    const std::size_t got = sound.ReadFrames(block.data(), blockFrames);
    if (got == 0) break;  // the data ends early, or cannot be decoded further
    const float* samples = block.data();
    for (std::size_t left = got; left > 0 && column < count;) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(left), end - frame));
      take(samples, n);
      samples += n * channels;
      left -= n;
      frame += static_cast<std::int64_t>(n);
      if (frame == end) {
        close(column);
        if (++column < count) end = columnEnd(column);
      }
    }
  }
  if (column < count) close(column);
  return picture;
}

}  // namespace tolvane
