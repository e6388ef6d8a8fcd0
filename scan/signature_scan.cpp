#include "signature_scan.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tolvane {
namespace {

/// The nibbles of position k a signature allows, as bits: low nibbles in
/// the low 16 bits, high nibbles in the high 16.
std::uint32_t AllowedNibbles(const Signature& signature, std::size_t k) {
  const unsigned mask = signature.mask[k];
  const unsigned value = signature.bytes[k] & mask;
  std::uint32_t allowed = 0;
  for (unsigned nibble = 0; nibble < 16; ++nibble) {
    if ((nibble & mask & 0xF) == (value & 0xF)) allowed |= 1u << nibble;
    if ((nibble & mask >> 4) == value >> 4) allowed |= 1u << (16 + nibble);
  }
  return allowed;
}

/// How many byte pairs the nibble sets of a bucket let through.
int PairsLetThrough(std::uint32_t first, std::uint32_t second) {
  return std::popcount(first & 0xFFFF) * std::popcount(first >> 16) *
         std::popcount(second & 0xFFFF) * std::popcount(second >> 16);
}

std::uint32_t Word(const std::uint8_t* data) {
  std::uint32_t word;
  std::memcpy(&word, data, sizeof word);
  return word;
}

#if defined(__x86_64__)
// A vector step reads one byte past its positions (the second byte of the
// last one), which the kLength - 1 bytes after them hold. Each returns the
// first match (matched set) or the first position it left to the scalar
// loop (matched 0).

/// A nibble table spread over the 64 entries that vpermb indexes by the low
/// six bits of a byte: the low nibble's table repeated, or the high
/// nibble's, indexed by the byte shifted right by 2.
std::array<std::uint8_t, 64> Spread(const std::uint8_t* table, bool high) {
  std::array<std::uint8_t, 64> spread{};
  for (std::size_t k = 0; k < 64; ++k) spread[k] = table[high ? k >> 2 : k & 15];
  return spread;
}

/// The buckets whose signatures' first two bytes the 64 positions at data
/// may start, a byte each (0: none).
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i Buckets512(
    const std::uint8_t* data, const __m512i (&table)[4]) {
  const __m512i first = _mm512_loadu_si512(data);
  const __m512i second = _mm512_loadu_si512(data + 1);
  const __m512i low0 = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, first, table[0]);
  const __m512i high0 =
      _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_srli_epi16(first, 2), table[1]);
  const __m512i low1 = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, second, table[2]);
  const __m512i high1 =
      _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_srli_epi16(second, 2), table[3]);
  return _mm512_and_si512(_mm512_ternarylogic_epi64(low0, high0, low1, 0x80), high1);  // a & b & c
}

template <class Confirm>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t NextAvx512(
    const std::uint8_t* data, std::size_t positions, const std::uint8_t* tables,
    const Confirm& confirm, std::uint32_t& matched) {
  // vpermb looks up all 64 bytes at once and ignores the top two bits of
  // each index, so no nibble needs masking out: a shift does for the high one.
  __m512i table[4];
  for (int k = 0; k < 4; ++k) {
    const std::array<std::uint8_t, 64> spread = Spread(tables + 16 * k, k % 2 == 1);
    table[k] = _mm512_loadu_si512(spread.data());
  }
  std::size_t i = 0;
  // Two vectors a step, tested together: candidates are rare.
  for (; i + 128 <= positions; i += 128) {
    const __m512i low = Buckets512(data + i, table);
    const __m512i high = Buckets512(data + i + 64, table);
    if (_mm512_test_epi8_mask(_mm512_or_si512(low, high), _mm512_or_si512(low, high)) == 0) continue;
    for (const auto& [half, passedBuckets] : {std::pair{std::size_t{0}, low}, std::pair{std::size_t{64}, high}}) {
      alignas(64) std::uint8_t passed[64];
      _mm512_store_si512(passed, passedBuckets);
      for (std::uint64_t mask = _mm512_test_epi8_mask(passedBuckets, passedBuckets); mask != 0;
           mask &= mask - 1) {
        const std::size_t at = half + static_cast<std::size_t>(std::countr_zero(mask));
        if ((matched = confirm(data + i + at, passed[at - half])) != 0) return i + at;
      }
    }
  }
  matched = 0;
  return i;
}

template <class Confirm>
__attribute__((target("avx2"))) std::size_t NextAvx2(const std::uint8_t* data,
                                                      std::size_t positions,
                                                      const std::uint8_t* tables,
                                                      const Confirm& confirm,
                                                      std::uint32_t& matched) {
  __m256i table[4];
  for (int k = 0; k < 4; ++k) {
    table[k] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(tables + 16 * k)));
  }
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 32 <= positions; i += 32) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
    __m256i buckets = _mm256_and_si256(
        _mm256_shuffle_epi8(table[0], _mm256_and_si256(first, nibble)),
        _mm256_shuffle_epi8(table[1], _mm256_and_si256(_mm256_srli_epi16(first, 4), nibble)));
    buckets = _mm256_and_si256(buckets, _mm256_shuffle_epi8(table[2], _mm256_and_si256(second, nibble)));
    buckets = _mm256_and_si256(
        buckets, _mm256_shuffle_epi8(table[3], _mm256_and_si256(_mm256_srli_epi16(second, 4), nibble)));
    const __m256i none = _mm256_cmpeq_epi8(buckets, _mm256_setzero_si256());
    auto mask = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
    if (mask == 0) continue;
    alignas(32) std::uint8_t passed[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(passed), buckets);
    for (; mask != 0; mask &= mask - 1) {
      const int at = std::countr_zero(mask);
      if ((matched = confirm(data + i + at, passed[at])) != 0) return i + static_cast<std::size_t>(at);
    }
  }
  matched = 0;
  return i;
}
#endif

}  // namespace

SignatureScan::SignatureScan(const std::vector<Signature>& signatures) : signatures_(signatures) {
  if (signatures_.size() > kMaxSignatures) {
    throw std::invalid_argument("SignatureScan: too many signatures");
  }
  // Each signature goes to the bucket where it lets the fewest more byte
  // pairs through: the buckets' nibble sets combine within a bucket, so
  // signatures alike share one, and unlike ones spread out.
  std::array<std::uint32_t, 8> first{}, second{};
  for (std::size_t s = 0; s < signatures_.size(); ++s) {
    const std::uint32_t a = AllowedNibbles(signatures_[s], 0);
    const std::uint32_t b = AllowedNibbles(signatures_[s], 1);
    std::size_t best = 0;
    int bestGrowth = 0;
    for (std::size_t bucket = 0; bucket < 8; ++bucket) {
      const int growth = PairsLetThrough(first[bucket] | a, second[bucket] | b) -
                         PairsLetThrough(first[bucket], second[bucket]);
      if (bucket == 0 || growth < bestGrowth) {
        best = bucket;
        bestGrowth = growth;
      }
    }
    first[best] |= a;
    second[best] |= b;
    bucketMembers_[best] |= 1u << s;
  }
  for (std::size_t bucket = 0; bucket < 8; ++bucket) {
    const auto bit = static_cast<std::uint8_t>(1u << bucket);
    for (std::size_t nibble = 0; nibble < 16; ++nibble) {
      if (first[bucket] >> nibble & 1) tables_[nibble] |= bit;
      if (first[bucket] >> (16 + nibble) & 1) tables_[16 + nibble] |= bit;
      if (second[bucket] >> nibble & 1) tables_[32 + nibble] |= bit;
      if (second[bucket] >> (16 + nibble) & 1) tables_[48 + nibble] |= bit;
    }
  }
}

std::uint32_t SignatureScan::MatchAt(const std::uint8_t* data) const noexcept {
  return Confirm(data, 0xFF);
}

std::uint32_t SignatureScan::Confirm(const std::uint8_t* data,
                                     std::uint8_t buckets) const noexcept {
  std::uint32_t members = 0;
  for (; buckets != 0; buckets &= buckets - 1) members |= bucketMembers_[std::countr_zero(buckets)];
  std::uint32_t matched = 0;
  const std::uint32_t word = Word(data);
  for (; members != 0; members &= members - 1) {
    const int s = std::countr_zero(members);
    const Signature& signature = signatures_[s];
    if ((word & Word(signature.mask.data())) == (Word(signature.bytes.data()) & Word(signature.mask.data()))) {
      matched |= 1u << s;
    }
  }
  return matched;
}

std::size_t SignatureScan::Next(const std::uint8_t* data, std::size_t positions,
                                std::uint32_t& matched) const noexcept {
  matched = 0;
  const auto confirm = [this](const std::uint8_t* at, std::uint8_t buckets) {
    return Confirm(at, buckets);
  };
  std::size_t i = 0;
#if defined(__x86_64__)
  static const bool avx512 = __builtin_cpu_supports("avx512vbmi");
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx512) {
    i = NextAvx512(data, positions, tables_.data(), confirm, matched);
  } else if (avx2) {
    i = NextAvx2(data, positions, tables_.data(), confirm, matched);
  }
  if (matched != 0) return i;
#endif
  for (; i < positions; ++i) {
    if ((matched = MatchAt(data + i)) != 0) return i;
  }
  matched = 0;
  return positions;
}

}  // namespace tolvane
