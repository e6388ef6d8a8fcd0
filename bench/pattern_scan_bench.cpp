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

}  // namespace

BENCHMARK_MAIN();
