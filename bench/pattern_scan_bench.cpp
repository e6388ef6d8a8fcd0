// Micro-benchmark of the position tests over one cache-sized block of random
// bytes (the searches' inner loop without the file reads).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "formats/recognizers.h"
#include "scan/pattern_scan.h"
#include "scan/signature_scan.h"

namespace {

std::vector<std::uint8_t> RandomBlock() {
  std::vector<std::uint8_t> block(256 * 1024 + 16);
  std::mt19937 random(1);
  for (auto& b : block) b = static_cast<std::uint8_t>(random());
  return block;
}

/// Runs one position test over the block from start to end, as a search does.
template <std::size_t (*kFind)(const std::uint8_t*, std::size_t) noexcept>
void BM_Find(benchmark::State& state) {
  const auto block = RandomBlock();
  const std::size_t positions = block.size() - 16;
  for (auto _ : state) {
    std::size_t at = 0;
    while ((at += kFind(block.data() + at, positions - at)) < positions) ++at;
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * positions));
}
BENCHMARK(BM_Find<tolvane::FindRiffWave>)->Name("BM_FindRiffWave");
BENCHMARK(BM_Find<tolvane::FindRiff>)->Name("BM_FindRiff");

/// The prefilter of a choice of formats: their signatures at once.
void BM_SignatureScan(benchmark::State& state, tolvane::FormatSet formats) {
  std::vector<tolvane::Signature> signatures;
  for (const auto& recognizer : tolvane::MakeRecognizers(formats)) {
    for (const auto& signature : recognizer->Signatures()) signatures.push_back(signature);
  }
  const tolvane::SignatureScan scan(signatures);
  const auto block = RandomBlock();
  const std::size_t positions = block.size() - 16;
  std::size_t candidates = 0;
  std::vector<tolvane::SignatureScan::Match> matches;
  for (auto _ : state) {
    // In batches, as the search takes them.
    for (std::size_t at = 0; at < positions;) {
      matches.clear();
      at += scan.Collect(block.data() + at, positions - at, matches, 1024);
      candidates += matches.size();
    }
    benchmark::DoNotOptimize(matches.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * positions));
  state.counters["signatures"] = static_cast<double>(signatures.size());
  state.counters["matches/block"] =
      static_cast<double>(candidates) / static_cast<double>(state.iterations());
}
/// Every format but MP3, whose frame sync matches once in 2 KiB of random bytes.
tolvane::FormatSet AllButMp3() {
  tolvane::FormatSet formats;
  for (std::size_t i = 0; i < tolvane::kSoundFormats; ++i) {
    if (static_cast<tolvane::SoundFormat>(i) != tolvane::SoundFormat::Mp3) {
      formats.Add(static_cast<tolvane::SoundFormat>(i));
    }
  }
  return formats;
}
BENCHMARK_CAPTURE(BM_SignatureScan, all, tolvane::FormatSet::All());
BENCHMARK_CAPTURE(BM_SignatureScan, all_but_mp3, AllButMp3());

}  // namespace

BENCHMARK_MAIN();
