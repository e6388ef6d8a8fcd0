// How long the media player's Close takes while a sound plays, at sound
// rates from 1 kHz to 1 MHz, both converted for the device: Play and the closing of the
// main window must never wait long for it (goal: within 100 ms). SDL's disk
// driver at a real device's pace stands in for the sound card.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "media/media_player.h"
#include "samples/wave_builder.h"

namespace {

std::string WriteTone(int rate) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tolvane-close-bench-" + std::to_string(rate) + ".wav");
  const auto wave = tolvane::samples::ToneWave(440, 5.0, rate);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
  return path.string();
}

void BM_CloseWhilePlaying(benchmark::State& state) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  const std::string wave = WriteTone(static_cast<int>(state.range(0)));
  int played = 0;
  for (auto _ : state) {
    tolvane::MediaPlayer player;
    player.SetFileName(wave);
    player.Open();
    player.Play();
    // Into the sound by a varying part of a device buffer.
    std::this_thread::sleep_for(std::chrono::milliseconds(40 + 7 * (played++ % 5)));
    const auto start = std::chrono::steady_clock::now();
    player.Close();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove(wave);
}

}  // namespace

BENCHMARK(BM_CloseWhilePlaying)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(44100)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
