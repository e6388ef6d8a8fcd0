// Micro-benchmark of the position tests over one cache-sized block of random
// bytes (the searches' inner loop without the file reads).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_block.h"
#include "engine/pattern_scan.h"
#include "engine/signature_scan.h"

namespace {

using tolvane::kBenchPositions;
using tolvane::RandomBlock;

/// Runs one position test over the block from start to end, as a search does.
template <std::size_t (*kFind)(const std::uint8_t*, std::size_t) noexcept>
void BM_Find(benchmark::State& state) {
  const auto block = RandomBlock();
  for (auto _ : state) {
    std::size_t at = 0;
    while ((at += kFind(block.data() + at, kBenchPositions - at)) < kBenchPositions) ++at;
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBenchPositions));
}
BENCHMARK(BM_Find<tolvane::FindRiffWave>)->Name("BM_FindRiffWave");
BENCHMARK(BM_Find<tolvane::FindRiff>)->Name("BM_FindRiff");

/// The prefilter of a choice of formats: their signatures at once.
void BM_SignatureScan(benchmark::State& state, std::vector<tolvane::Signature> signatures) {
  const tolvane::SignatureScan scan(signatures);
  const auto block = RandomBlock();
  std::size_t candidates = 0;
  std::vector<tolvane::SignatureScan::Match> matches;
  for (auto _ : state) {
    // In batches, as the search takes them.
    for (std::size_t at = 0; at < kBenchPositions;) {
      matches.clear();
      at += scan.Collect(block.data() + at, kBenchPositions - at, matches, 1024);
      candidates += matches.size();
    }
    benchmark::DoNotOptimize(matches.data());
  }
  tolvane::ReportBlockScans(state, signatures.size(), candidates);
}
BENCHMARK_CAPTURE(BM_SignatureScan, all, tolvane::SignaturesOf(tolvane::FormatSet::All()));
BENCHMARK_CAPTURE(BM_SignatureScan, all_but_mp3, tolvane::SignaturesOf(tolvane::AllButMp3()));
BENCHMARK_CAPTURE(BM_SignatureScan, deep, tolvane::DeepSignatures());

}  // namespace

BENCHMARK_MAIN();
