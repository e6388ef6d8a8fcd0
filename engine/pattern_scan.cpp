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

bool IsRiff(const std::uint8_t* at) { return std::memcmp(at, "RIFF", 4) == 0; }
bool IsRiffWave(const std::uint8_t* at) { return IsRiff(at) && std::memcmp(at + 8, "WAVE", 4) == 0; }

// Probes are single bytes of the pattern that are cheap to test in a vector;
// every position passing all of them is confirmed by the full compare.
constexpr Probe kRiffWaveProbes[] = {{0, 'R'}, {11, 'E'}};
constexpr Probe kRiffProbes[] = {{0, 'R'}, {3, 'F'}};

template <const auto& kProbes, bool (*kConfirm)(const std::uint8_t*)>
std::size_t ScanScalar(const std::uint8_t* data, std::size_t from, std::size_t positions) {
  for (std::size_t i = from; i < positions; ++i) {
    if (kConfirm(data + i)) return i;
  }
  return positions;
}

#if defined(__x86_64__)
// The widest vectors the processor has: AVX-512 where there is, AVX2 for
// its tail and on older processors, bytes one by one on the oldest.
/// The positions data[0..31] that pass every probe, as a byte mask.
template <const auto& kProbes>
__attribute__((target("avx2"))) __m256i Hits256(const std::uint8_t* data) {
  __m256i hits = _mm256_set1_epi8(-1);
  for (const Probe& probe : kProbes) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + probe.offset));
    hits = _mm256_and_si256(hits, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(probe.byte))));
  }
  return hits;
}

template <const auto& kProbes, bool (*kConfirm)(const std::uint8_t*)>
__attribute__((target("avx2"))) std::size_t ScanAvx2(const std::uint8_t* data,
                                                     std::size_t positions) {
  std::size_t i = 0;
  // Two vectors per step and one test for both: candidates are rare, so
  // the loop's cost is the probes, not the bookkeeping.
  for (; i + 64 <= positions; i += 64) {
    const __m256i low = Hits256<kProbes>(data + i);
    const __m256i high = Hits256<kProbes>(data + i + 32);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) continue;
    for (auto mask = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
                     static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
         mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(mask));
      if (kConfirm(data + at)) return at;
    }
  }
  for (; i + 32 <= positions; i += 32) {
    for (auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(Hits256<kProbes>(data + i)));
         mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (kConfirm(data + at)) return at;
    }
  }
  return ScanScalar<kProbes, kConfirm>(data, i, positions);
}

template <const auto& kProbes, bool (*kConfirm)(const std::uint8_t*)>
__attribute__((target("avx512f,avx512bw"))) std::size_t ScanAvx512(const std::uint8_t* data,
                                                                   std::size_t positions) {
  std::size_t i = 0;
  for (; i + 64 <= positions; i += 64) {
    __mmask64 hits = ~__mmask64{0};
    for (const Probe& probe : kProbes) {
      hits = _mm512_mask_cmpeq_epi8_mask(hits, _mm512_loadu_si512(data + i + probe.offset),
                                         _mm512_set1_epi8(static_cast<char>(probe.byte)));
    }
    for (auto mask = static_cast<std::uint64_t>(hits); mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(mask));
      if (kConfirm(data + at)) return at;
    }
  }
  return ScanAvx2<kProbes, kConfirm>(data + i, positions - i) + i;
}

template <const auto& kProbes, bool (*kConfirm)(const std::uint8_t*)>
std::size_t Scan(const std::uint8_t* data, std::size_t positions) {
  static const bool avx512 = __builtin_cpu_supports("avx512bw");
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx512) return ScanAvx512<kProbes, kConfirm>(data, positions);
  if (avx2) return ScanAvx2<kProbes, kConfirm>(data, positions);
  return ScanScalar<kProbes, kConfirm>(data, 0, positions);
}
#else
template <const auto& kProbes, bool (*kConfirm)(const std::uint8_t*)>
std::size_t Scan(const std::uint8_t* data, std::size_t positions) {
  return ScanScalar<kProbes, kConfirm>(data, 0, positions);
}
#endif

}  // namespace

std::size_t FindRiffWave(const std::uint8_t* data, std::size_t positions) noexcept {
  return Scan<kRiffWaveProbes, IsRiffWave>(data, positions);
}

std::size_t FindRiff(const std::uint8_t* data, std::size_t positions) noexcept {
  return Scan<kRiffProbes, IsRiff>(data, positions);
}

}  // namespace tolvane
