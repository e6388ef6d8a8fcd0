// The Finds window's picture of a 10-minute find (44.1 kHz, 16-bit stereo,
// 101 MiB, read from the page cache): the time to decode it into 2048
// columns, and the process's peak memory meanwhile.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media/find_sound.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFrames = kRate * 600;

void Put32(std::vector<char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

/// Writes 1 KiB of junk, then the find, block by block.
std::string WriteTenMinuteFind() {
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/tolvane-waveform-bench.bin";
  const std::uint32_t dataBytes = kFrames * 4;
  std::vector<char> header(1024 + 44, 'x');
  std::memcpy(header.data() + 1024, "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\1\0\2\0", 24);
  Put32(header, 1024 + 4, 36 + dataBytes);
  Put32(header, 1024 + 24, kRate);
  Put32(header, 1024 + 28, kRate * 4);
  std::memcpy(header.data() + 1024 + 32, "\4\0\x10\0data", 8);
  Put32(header, 1024 + 40, dataBytes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::vector<std::int16_t> block(2 * kRate);
  for (std::uint32_t second = 0; second < 600; ++second) {
    for (std::uint32_t i = 0; i < kRate; ++i) {
      const auto sample = static_cast<std::int16_t>(16000 * std::sin(0.06 * i + second));
      block[2 * i] = sample;
      block[2 * i + 1] = static_cast<std::int16_t>(-sample);
    }
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size() * 2));
  }
  return path;
}

void BM_WaveformOfATenMinuteFind(benchmark::State& state) {
  static const std::string path = WriteTenMinuteFind();
  const std::vector<tolvane::FindDetails> finds = tolvane::DescribeFinds(path, {1024});
  for (auto _ : state) {
    // As the Finds window asks: one trace per channel.
    benchmark::DoNotOptimize(tolvane::Waveform(path, finds[0], 2048, 8));
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
  state.counters["frames"] = kFrames;
}
BENCHMARK(BM_WaveformOfATenMinuteFind)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
