// Micro-benchmark of the position tests over one cache-sized block of random
// bytes (the searches' inner loop without the file reads).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "scan/pattern_scan.h"

namespace {

std::vector<std::uint8_t> RandomBlock() {
  std::vector<std::uint8_t> block(256 * 1024 + 16);
  std::mt19937 random(1);
  for (auto& b : block) b = static_cast<std::uint8_t>(random());
  return block;
}

void BM_FindRiffWave(benchmark::State& state) {
  const auto block = RandomBlock();
  const std::size_t positions = block.size() - 16;
  for (auto _ : state) {
    std::size_t at = 0;
    while ((at += tolvane::FindRiffWave(block.data() + at, positions - at)) < positions) ++at;
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * positions));
}
BENCHMARK(BM_FindRiffWave);

void BM_FindRiff(benchmark::State& state) {
  const auto block = RandomBlock();
  const std::size_t positions = block.size() - 16;
  for (auto _ : state) {
    std::size_t at = 0;
    while ((at += tolvane::FindRiff(block.data() + at, positions - at)) < positions) ++at;
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * positions));
}
BENCHMARK(BM_FindRiff);

}  // namespace

BENCHMARK_MAIN();
