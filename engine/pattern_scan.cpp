#include "pattern_scan.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tolvane {
namespace {

struct Probe {
  std::size_t offset;
  std::uint8_t byte;
};

/// A pattern as vectors test it: every fixed byte of it, the first
/// kQuick of which cheaply pass over most positions, so that a position
/// that passes every probe is a match with no compare of its own.
struct Pattern {
  const Probe* probes;
  std::size_t count;
};
constexpr std::size_t kQuick = 2;

constexpr Probe kRiffWaveProbes[] = {{0, 'R'}, {11, 'E'}, {1, 'I'}, {2, 'F'},
                                     {3, 'F'}, {8, 'W'},  {9, 'A'}, {10, 'V'}};
constexpr Probe kRiffProbes[] = {{0, 'R'}, {3, 'F'}, {1, 'I'}, {2, 'F'}};
constexpr Pattern kRiffWave{kRiffWaveProbes, 8};
constexpr Pattern kRiff{kRiffProbes, 4};

std::size_t ScanScalar(const Pattern& pattern, const std::uint8_t* data, std::size_t from,
                       std::size_t positions) {
  for (std::size_t i = from; i < positions; ++i) {
    std::size_t k = 0;
    while (k < pattern.count && data[i + pattern.probes[k].offset] == pattern.probes[k].byte) ++k;
    if (k == pattern.count) return i;
  }
  return positions;
}

#if defined(__x86_64__)
// The widest vectors the processor has: AVX-512 where there is, AVX2 for
// its tail and on older processors, bytes one by one on the oldest. Each
// tests four vectors of positions a step, the quick probes first and the
// rest only where they pass: on most bytes no position of a step passes,
// on bytes dense with near misses ("RIFF" cut short, "WAVF") nearly every
// step does, and the branch goes as surely either way; no branch hangs on
// what the bytes at one position are.

/// The positions data[0..31] that pass count probes (broadcast in needles),
/// among hits, as a byte mask.
template <std::size_t kCount>
__attribute__((target("avx2"), always_inline)) inline __m256i Hits256(const std::uint8_t* data,
                                                                      const Probe* probes,
                                                                      const __m256i* needles,
                                                                      __m256i hits) {
#pragma GCC unroll 8
  for (std::size_t k = 0; k < kCount; ++k) {
    const __m256i bytes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + probes[k].offset));
    hits = _mm256_and_si256(hits, _mm256_cmpeq_epi8(bytes, needles[k]));
  }
  return hits;
}

template <const Pattern& kPattern>
__attribute__((target("avx2"))) std::size_t ScanAvx2(const std::uint8_t* data,
                                                     std::size_t positions) {
  constexpr std::size_t kRest = kPattern.count - kQuick;
  __m256i needles[kPattern.count];
  for (std::size_t k = 0; k < kPattern.count; ++k) {
    needles[k] = _mm256_set1_epi8(static_cast<char>(kPattern.probes[k].byte));
  }
  std::size_t i = 0;
  for (; i + 128 <= positions; i += 128) {
    __m256i quick[4];
#pragma GCC unroll 4
    for (std::size_t v = 0; v < 4; ++v) {
      quick[v] = Hits256<kQuick>(data + i + 32 * v, kPattern.probes, needles, _mm256_set1_epi8(-1));
    }
    const __m256i any = _mm256_or_si256(_mm256_or_si256(quick[0], quick[1]),
                                        _mm256_or_si256(quick[2], quick[3]));
    if (_mm256_testz_si256(any, any)) continue;
#pragma GCC unroll 4
    for (std::size_t v = 0; v < 4; ++v) {
      const __m256i hits = Hits256<kRest>(data + i + 32 * v, kPattern.probes + kQuick,
                                          needles + kQuick, quick[v]);
      if (const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)); mask != 0) {
        return i + 32 * v + static_cast<std::size_t>(__builtin_ctz(mask));
      }
    }
  }
  return ScanScalar(kPattern, data, i, positions);
}

/// The positions data[0..63] that pass count probes (broadcast in needles),
/// among hits, each compared on its own: no compare waits for another.
template <std::size_t kCount>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __mmask64 Hits512(
    const std::uint8_t* data, const Probe* probes, const __m512i* needles, __mmask64 hits) {
  __mmask64 each[kCount];
#pragma GCC unroll 8
  for (std::size_t k = 0; k < kCount; ++k) {
    each[k] = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data + probes[k].offset), needles[k]);
  }
#pragma GCC unroll 8
  for (std::size_t k = 0; k < kCount; ++k) hits &= each[k];
  return hits;
}

template <const Pattern& kPattern>
__attribute__((target("avx512f,avx512bw"))) std::size_t ScanAvx512(const std::uint8_t* data,
                                                                   std::size_t positions) {
  constexpr std::size_t kRest = kPattern.count - kQuick;
  __m512i needles[kPattern.count];
  for (std::size_t k = 0; k < kPattern.count; ++k) {
    needles[k] = _mm512_set1_epi8(static_cast<char>(kPattern.probes[k].byte));
  }
  std::size_t i = 0;
  for (; i + 256 <= positions; i += 256) {
    __mmask64 quick[4];
#pragma GCC unroll 4
    for (std::size_t v = 0; v < 4; ++v) {
      quick[v] = Hits512<kQuick>(data + i + 64 * v, kPattern.probes, needles, ~__mmask64{0});
    }
    if ((quick[0] | quick[1] | quick[2] | quick[3]) == 0) continue;
#pragma GCC unroll 4
    for (std::size_t v = 0; v < 4; ++v) {
      if (const __mmask64 hits = Hits512<kRest>(data + i + 64 * v, kPattern.probes + kQuick,
                                                needles + kQuick, quick[v]);
          hits != 0) {
        return i + 64 * v + static_cast<std::size_t>(__builtin_ctzll(hits));
      }
    }
  }
  return ScanAvx2<kPattern>(data + i, positions - i) + i;
}

template <const Pattern& kPattern>
std::size_t Scan(const std::uint8_t* data, std::size_t positions) {
  static const bool avx512 = __builtin_cpu_supports("avx512bw");
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx512) return ScanAvx512<kPattern>(data, positions);
  if (avx2) return ScanAvx2<kPattern>(data, positions);
  return ScanScalar(kPattern, data, 0, positions);
}
#else
template <const Pattern& kPattern>
std::size_t Scan(const std::uint8_t* data, std::size_t positions) {
  return ScanScalar(kPattern, data, 0, positions);
}
#endif

}  // namespace

std::size_t FindRiffWave(const std::uint8_t* data, std::size_t positions) noexcept {
  return Scan<kRiffWave>(data, positions);
}

std::size_t FindRiff(const std::uint8_t* data, std::size_t positions) noexcept {
  return Scan<kRiff>(data, positions);
}

}  // namespace tolvane
