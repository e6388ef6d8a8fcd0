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

/// The prefilter of --formats all: every format's signatures at once.
void BM_SignatureScanAll(benchmark::State& state) {
  std::vector<tolvane::Signature> signatures;
  for (const auto& recognizer : tolvane::MakeRecognizers(tolvane::FormatSet::All())) {
    for (const auto& signature : recognizer->Signatures()) signatures.push_back(signature);
  }
  const tolvane::SignatureScan scan(signatures);
  const auto block = RandomBlock();
  const std::size_t positions = block.size() - 16;
  std::size_t candidates = 0;
  for (auto _ : state) {
    std::size_t at = 0;
    std::uint32_t matched = 0;
    while ((at += scan.Next(block.data() + at, positions - at, matched)) < positions) {
      ++at;
      ++candidates;
    }
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * positions));
  state.counters["signatures"] = static_cast<double>(signatures.size());
  state.counters["matches/block"] =
      static_cast<double>(candidates) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SignatureScanAll);

}  // namespace

BENCHMARK_MAIN();
