#include "signature_scan.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tolvane {
namespace {

/// The byte values position k (< 3) of a signature allows.
std::bitset<256> AllowedBytes(const Signature& signature, std::size_t k) {
  std::bitset<256> allowed;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const bool refused =
        k == 2 && Signature::Holds(signature.refusedThird, static_cast<std::uint8_t>(byte));
    if ((byte & signature.mask[k]) == (signature.bytes[k] & signature.mask[k]) && !refused) {
      allowed.set(byte);
    }
  }
  return allowed;
}

/// How many pairs of bytes a bucket with these first and second bytes lets
/// through: what the prefilter tells apart.
std::size_t PairsLetThrough(const std::bitset<256>& first, const std::bitset<256>& second) {
  return first.count() * second.count();
}

std::uint32_t Word(const std::uint8_t* data) {
  std::uint32_t word;
  std::memcpy(&word, data, sizeof word);
  return word;
}

#if defined(__x86_64__)
// A vector step reads up to two bytes past its positions (the third byte
// of the last one), which the kLength - 1 bytes after them hold. Each calls
// found(i) for every position i that passes the prefilter, in ascending
// order, until found returns false, and returns the first position it did
// not look at: the scalar loop goes on from there.

/// The entries of a 256-byte table (four vectors) for 64 bytes at once:
/// vpermi2b looks up the low seven bits in each half, the top bit chooses.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i Lookup512(
    __m512i bytes, const __m512i* table) {
  const __m512i low = _mm512_permutex2var_epi8(table[0], bytes, table[1]);
  const __m512i high = _mm512_permutex2var_epi8(table[2], bytes, table[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
}

/// The buckets whose signatures' first two bytes the 64 positions at data
/// may start, a byte each (0: none), from whole bytes: chance bytes pass
/// a quarter as often as through their low seven bits alone.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i Buckets512(
    const std::uint8_t* data, const __m512i* table) {
  return _mm512_and_si512(Lookup512(_mm512_loadu_si512(data), table),
                          Lookup512(_mm512_loadu_si512(data + 1), table + 4));
}

template <class Found>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t CollectAvx512(
    const std::uint8_t* data, std::size_t positions, const std::uint8_t* exact,
    const Found& found) {
  __m512i table[12];
  for (int k = 0; k < 12; ++k) table[k] = _mm512_loadu_si512(exact + 64 * k);
  std::size_t i = 0;
  // Two vectors a step, tested together: candidates are rare.
  for (; i + 128 <= positions; i += 128) {
    __m512i low = Buckets512(data + i, table);
    __m512i high = Buckets512(data + i + 64, table);
    if (_mm512_test_epi8_mask(_mm512_or_si512(low, high), _mm512_or_si512(low, high)) == 0)
      continue;
    // Where the first two bytes pass, the third is looked up too: with
    // many signatures in few buckets, the pairs of a bucket's first and
    // second bytes that no signature has pass some twice as often as those
    // that one has, and a position costs far more passed on than looked up.
    low = _mm512_and_si512(low, Lookup512(_mm512_loadu_si512(data + i + 2), table + 8));
    high = _mm512_and_si512(high, Lookup512(_mm512_loadu_si512(data + i + 66), table + 8));
    const std::uint64_t lowMask = _mm512_test_epi8_mask(low, low);
    const std::uint64_t highMask = _mm512_test_epi8_mask(high, high);
    for (const auto& [half, halfMask] :
         {std::pair{std::size_t{0}, lowMask}, std::pair{std::size_t{64}, highMask}}) {
      for (std::uint64_t mask = halfMask; mask != 0; mask &= mask - 1) {
        const std::size_t at = half + static_cast<std::size_t>(std::countr_zero(mask));
        if (!found(i + at)) return i + at + 1;
      }
    }
  }
  return i;
}

template <class Found>
__attribute__((target("avx2"))) std::size_t CollectAvx2(const std::uint8_t* data,
                                                        std::size_t positions,
                                                        const std::uint8_t* tables,
                                                        const Found& found) {
  __m256i table[4];
  for (int k = 0; k < 4; ++k) {
    table[k] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(tables + 16 * k)));
  }
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 32 <= positions; i += 32) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
    __m256i buckets = _mm256_and_si256(
        _mm256_shuffle_epi8(table[0], _mm256_and_si256(first, nibble)),
        _mm256_shuffle_epi8(table[1], _mm256_and_si256(_mm256_srli_epi16(first, 4), nibble)));
    buckets =
        _mm256_and_si256(buckets, _mm256_shuffle_epi8(table[2], _mm256_and_si256(second, nibble)));
    buckets = _mm256_and_si256(
        buckets,
        _mm256_shuffle_epi8(table[3], _mm256_and_si256(_mm256_srli_epi16(second, 4), nibble)));
    const __m256i none = _mm256_cmpeq_epi8(buckets, _mm256_setzero_si256());
    auto mask = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
    if (mask == 0) continue;
    for (; mask != 0; mask &= mask - 1) {
      const auto at = static_cast<std::size_t>(std::countr_zero(mask));
      if (!found(i + at)) return i + at + 1;
    }
  }
  return i;
}
#endif

}  // namespace

SignatureScan::SignatureScan(const std::vector<Signature>& signatures, Vectors vectors)
    : signatures_(signatures) {
#if defined(__x86_64__)
  if (vectors == Vectors::Widest && __builtin_cpu_supports("avx512vbmi")) {
    path_ = Path::Avx512;
  } else if (vectors != Vectors::None && __builtin_cpu_supports("avx2")) {
    path_ = Path::Avx2;
  }
#else
  (void)vectors;
#endif
  if (signatures_.size() > kMaxSignatures) {
    throw std::invalid_argument("SignatureScan: too many signatures");
  }
  for (std::size_t s = 0; s < signatures_.size(); ++s) {
    const Signature& signature = signatures_[s];
    const std::uint32_t mask = Word(signature.mask.data());
    words_.push_back({Word(signature.bytes.data()) & mask, mask});
    if (signature.refusedThird != Signature::ByteSet{} ||
        signature.refusedFourth != Signature::ByteSet{}) {
      refusing_ |= 1u << s;
    }
  }
  // Each signature goes to the bucket where it lets the fewest more byte
  // pairs through: the byte sets combine within a bucket, so signatures
  // alike share one (at no cost when the pairs they combine to are all
  // theirs), and unlike ones spread out. The loosest go first, so that they
  // get buckets of their own.
  std::vector<std::size_t> order(signatures_.size());
  for (std::size_t s = 0; s < order.size(); ++s) order[s] = s;
  const auto own = [&](std::size_t s) {
    return PairsLetThrough(AllowedBytes(signatures_[s], 0), AllowedBytes(signatures_[s], 1));
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return own(a) > own(b); });
  std::array<std::bitset<256>, 8> first{}, second{}, third{};
  for (const std::size_t s : order) {
    const std::bitset<256> a = AllowedBytes(signatures_[s], 0);
    const std::bitset<256> b = AllowedBytes(signatures_[s], 1);
    std::size_t best = 0;
    std::size_t bestGrowth = SIZE_MAX;
    for (std::size_t bucket = 0; bucket < 8; ++bucket) {
      const std::size_t growth = PairsLetThrough(first[bucket] | a, second[bucket] | b) -
                                 PairsLetThrough(first[bucket], second[bucket]);
      if (growth < bestGrowth) {
        best = bucket;
        bestGrowth = growth;
      }
    }
    first[best] |= a;
    second[best] |= b;
    third[best] |= AllowedBytes(signatures_[s], 2);
    bucketMembers_[best] |= 1u << s;
  }
  for (std::size_t bucket = 0; bucket < 8; ++bucket) {
    const auto bit = static_cast<std::uint8_t>(1u << bucket);
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (first[bucket][byte]) {
        exact_[byte] |= bit;
        nibbles_[byte & 15] |= bit;
        nibbles_[16 + (byte >> 4)] |= bit;
      }
      if (second[bucket][byte]) {
        exact_[256 + byte] |= bit;
        nibbles_[32 + (byte & 15)] |= bit;
        nibbles_[48 + (byte >> 4)] |= bit;
      }
      if (third[bucket][byte]) exact_[512 + byte] |= bit;
    }
  }
}

inline std::uint32_t SignatureScan::Confirm(const std::uint8_t* data) const noexcept {
  // The buckets again, from whole bytes: this drops the positions that only
  // the nibbles let through, before any signature is tried.
  unsigned buckets = exact_[data[0]] & exact_[256 + data[1]] & exact_[512 + data[2]];
  std::uint32_t members = 0;
  for (; buckets != 0; buckets &= buckets - 1) members |= bucketMembers_[std::countr_zero(buckets)];
  std::uint32_t matched = 0;
  const std::uint32_t word = Word(data);
  for (; members != 0; members &= members - 1) {
    const int s = std::countr_zero(members);
    if ((word & words_[s].mask) == words_[s].bytes) matched |= 1u << s;
  }
  // The few that refuse values the mask lets through.
  for (std::uint32_t check = matched & refusing_; check != 0; check &= check - 1) {
    const int s = std::countr_zero(check);
    if (signatures_[s].Refuses(data)) matched &= ~(1u << s);
  }
  return matched;
}

std::size_t SignatureScan::Collect(const std::uint8_t* data, std::size_t positions,
                                   std::vector<Match>& out, std::size_t most) const {
  bool full = out.size() >= most;
  // Keeps a position whose signatures match; says whether there is room for more.
  const auto found = [&](std::size_t at) {
    if (const std::uint32_t matched = Confirm(data + at); matched != 0) {
      out.push_back({at, matched});
      full = out.size() >= most;
    }
    return !full;
  };
  if (full) return 0;
  std::size_t i = 0;
#if defined(__x86_64__)
  if (path_ == Path::Avx512) {
    i = CollectAvx512(data, positions, exact_.data(), found);
  } else if (path_ == Path::Avx2) {
    i = CollectAvx2(data, positions, nibbles_.data(), found);
  }
#endif
  for (; i < positions && !full; ++i) found(i);
  return i;
}

}  // namespace tolvane
