// Writes the benchmark inputs:
//   random.bin       1 GiB of random bytes, a 44-byte wave header planted every MiB
//   adversarial.bin  256 MiB of dense near-miss tokens ("RIFF", "R", "RIFFRIFF",
//                    "RIFFxxxxWAVF", "WAV", "AVE", "RIFF....WAXE" with random
//                    bytes for the dots), a real header every 64 KiB; drawn
//                    afresh all the way, so that no branch predictor learns it
//   zeros.bin        256 MiB of zero bytes
//   chunk.bin        a 400 MiB RIFF chunk behind 1 KiB of junk (extraction)
//   chunks.bin       1 GiB of back-to-back 1 MiB RIFF chunks (the alternate
//                    walk needs 8 bytes of each)
//   sounds/          40 waves of 20 s of two tones each (some 137 MB), which
//                    bench/run.sh packs into a ZIP and a .tar.xz
// Usage: make-bench-files DIR [MiB scale, default 1024 for random.bin]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1 << 20;

std::vector<std::uint8_t> WaveHeader(std::uint32_t dataBytes) {
  std::vector<std::uint8_t> h(44, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  std::memcpy(h.data(), "RIFF", 4);
  put32(4, 36 + dataBytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  h[20] = 1;
  h[22] = 1;
  put32(24, 22050);
  put32(28, 44100);
  h[32] = 2;
  h[34] = 16;
  std::memcpy(h.data() + 36, "data", 4);
  put32(40, dataBytes);
  return h;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& block, std::size_t blocks) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < blocks; ++i) {
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make-bench-files DIR [RANDOM_MIB]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::size_t randomMiB = argc > 2 ? std::stoul(argv[2]) : 1024;
  std::mt19937_64 random(7);

  {  // A: random, one header per MiB (different random bytes in every MiB)
    std::ofstream out(dir + "/random.bin", std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> mib(kMiB);
    const auto header = WaveHeader(0);
    for (std::size_t m = 0; m < randomMiB; ++m) {
      for (std::size_t i = 0; i < kMiB; i += 8) {
        const std::uint64_t r = random();
        std::memcpy(mib.data() + i, &r, 8);
      }
      std::memcpy(mib.data() + (random() % (kMiB - 44)), header.data(), header.size());
      out.write(reinterpret_cast<const char*>(mib.data()), kMiB);
    }
  }
  {  // B: adversarial, every 64 KiB drawn anew
    const char* tokens[] = {"RIFF", "R", "RIFFRIFF", "RIFFxxxxWAVF", "WAV", "AVE", "RIFF....WAXE"};
    std::ofstream out(dir + "/adversarial.bin", std::ios::binary | std::ios::trunc);
    const auto header = WaveHeader(0);
    std::vector<std::uint8_t> block;
    for (std::size_t b = 0; b < 256 * 16; ++b) {
      block.clear();
      while (block.size() < 64 * 1024 - 44) {
        const char* t = tokens[random() % std::size(tokens)];
        for (const char* c = t; *c != 0; ++c) {
          block.push_back(*c == '.' ? static_cast<std::uint8_t>(random()) : *c);
        }
      }
      block.resize(64 * 1024 - 44);
      block.insert(block.end(), header.begin(), header.end());
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(block.size()));
    }
  }
  Write(dir + "/zeros.bin", std::vector<std::uint8_t>(kMiB, 0), 256);
  {  // the extraction input: junk, then one 400 MiB chunk
    std::ofstream out(dir + "/chunk.bin", std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> junk(1024, 'j');
    out.write(reinterpret_cast<const char*>(junk.data()), 1024);
    const auto header = WaveHeader(400 * kMiB - 44);
    out.write(reinterpret_cast<const char*>(header.data()), 44);
    std::vector<std::uint8_t> mib(kMiB, 0x55);
    for (std::size_t m = 0; m < 400; ++m) {
      out.write(reinterpret_cast<const char*>(mib.data()),
                static_cast<std::streamsize>(m == 399 ? kMiB - 44 : kMiB));
    }
  }
  {  // D: back-to-back chunks, each 1 MiB in all
    std::vector<std::uint8_t> chunk = WaveHeader(static_cast<std::uint32_t>(kMiB - 44));
    chunk.resize(kMiB, 0x55);
    Write(dir + "/chunks.bin", chunk, 1024);
  }
  {  // sounds: 16-bit mono at 44.1 kHz, deflate shrinks them as real sounds
    std::filesystem::create_directories(dir + "/sounds");
    constexpr std::uint32_t kSamples = 44100 * 20 * 2;
    for (int n = 1; n <= 40; ++n) {
      std::vector<std::uint8_t> wave = WaveHeader(2 * kSamples);
      wave[24] = 0x44;  // 44100 Hz, 88200 bytes a second
      wave[25] = 0xAC;
      wave[28] = 0x88;
      wave[29] = 0x58;
      wave[30] = 0x01;
      for (std::uint32_t i = 0; i < kSamples; ++i) {
        const double t = i / 44100.0;
        const auto v = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * (200 + 13 * n) * t) +
                                                 6000 * std::sin(2 * M_PI * (300 + 7 * n) * t) +
                                                 static_cast<int>(random() % 8) - 4);
        wave.push_back(static_cast<std::uint8_t>(v));
        wave.push_back(static_cast<std::uint8_t>(v >> 8));
      }
      char name[32];
      std::snprintf(name, sizeof name, "/sounds/tone%02d.wav", n);
      Write(dir + name, wave, 1);
    }
  }
  return 0;
}
