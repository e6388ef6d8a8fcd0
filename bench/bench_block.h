// The input of the prefilter benchmarks: one cache-sized block of random
// bytes, and the signatures of a choice of formats.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "base/sound_format.h"
#include "catalog/recognizers.h"
#include "catalog/unpackers.h"
#include "plugin/sound_recognizer.h"

namespace tolvane {

/// The positions a benchmark scans; the block holds 16 bytes more, so that
/// every position's signature lies inside it.
inline constexpr std::size_t kBenchPositions = 256 * 1024;

/// The same bytes on every call.
inline std::vector<std::uint8_t> RandomBlock() {
  std::vector<std::uint8_t> block(kBenchPositions + 16);
  std::mt19937 random(1);
  for (auto& b : block) b = static_cast<std::uint8_t>(random());
  return block;
}

/// Every signature of the formats, in the order their recognizers give them.
inline std::vector<Signature> SignaturesOf(FormatSet formats) {
  std::vector<Signature> signatures;
  for (const auto& recognizer : MakeRecognizers(formats)) {
    for (const auto& signature : recognizer->Signatures()) signatures.push_back(signature);
  }
  return signatures;
}

/// What a deep search scans for: every format's signatures and then every
/// unpacker's, as its walk numbers them.
inline std::vector<Signature> DeepSignatures() {
  std::vector<Signature> signatures = SignaturesOf(FormatSet::All());
  for (const auto& unpacker : MakeUnpackers()) {
    for (const auto& signature : unpacker->Signatures()) signatures.push_back(signature);
  }
  return signatures;
}

/// Every format but MP3, whose frame sync matches once in 2 KiB of random bytes.
inline FormatSet AllButMp3() {
  FormatSet formats;
  for (std::size_t i = 0; i < kSoundFormats; ++i) {
    if (static_cast<SoundFormat>(i) != SoundFormat::Mp3) formats.Add(static_cast<SoundFormat>(i));
  }
  return formats;
}

/// What a benchmark that scanned the whole block once per iteration reports:
/// bytes per second, how many signatures, and the matches it found per block.
inline void ReportBlockScans(benchmark::State& state, std::size_t signatures, std::size_t matches) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBenchPositions));
  state.counters["signatures"] = static_cast<double>(signatures);
  state.counters["matches/block"] =
      static_cast<double>(matches) / static_cast<double>(state.iterations());
}

}  // namespace tolvane
