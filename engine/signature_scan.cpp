#include "signature_scan.h"

#include <algorithm>
#include <array>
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

/// The byte values position k of a signature allows.
std::bitset<256> AllowedBytes(const Signature& signature, std::size_t k) {
  std::bitset<256> allowed;
  for (unsigned byte = 0; byte < 256; ++byte) {
    allowed[byte] = signature.Allows(k, static_cast<std::uint8_t>(byte));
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
// A vector step reads up to three bytes past its positions (the fourth
// byte of the last one), which the kLength - 1 bytes after them hold. Each
// calls keep(i, signatures) for every position i where signatures match,
// in ascending order, until keep returns false, and returns the first
// position it did not look at: the scalar loop goes on from there.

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

/// The signatures that match the four bytes at data, all compared at once
/// (16 to a vector, as many vectors as the scan has signatures): no branch
/// for a chance byte to mispredict.
__attribute__((target("avx512f"), always_inline)) inline SignatureBits ConfirmAvx512(
    const std::uint8_t* data, const SignatureWords& words, std::size_t vectors) {
  const __m512i word = _mm512_set1_epi32(static_cast<int>(Word(data)));
  SignatureBits matched = 0;
  for (std::size_t v = 0; v < vectors; ++v) {
    const __mmask16 lanes = _mm512_cmpeq_epi32_mask(
        _mm512_and_si512(word, _mm512_loadu_si512(words.masks.data() + 16 * v)),
        _mm512_loadu_si512(words.bytes.data() + 16 * v));
    matched |= SignatureBits{lanes} << (16 * v);
  }
  return matched & ~(words.refusedThird[data[2]] | words.refusedFourth[data[3]]);
}

/// 64 positions whose first three bytes pass the buckets: bit k for
/// position at + k.
struct PassingBytes {
  std::size_t at;
  std::uint64_t positions;
};

template <class Keep>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t CollectAvx512(
    const std::uint8_t* data, std::size_t positions, const std::uint8_t* exact,
    const SignatureWords& words, std::size_t vectors, const Keep& keep) {
  __m512i table[12];
  for (int k = 0; k < 12; ++k) table[k] = _mm512_loadu_si512(exact + 64 * k);
  // The prefilter runs over a stretch first and the full compares (and the
  // calls to keep) follow: a call in the vector loop would make the
  // compiler spill the twelve tables around every passing step.
  constexpr std::size_t kMostPassing = 64;
  std::array<PassingBytes, kMostPassing> passing;
  std::size_t i = 0;
  while (i + 128 <= positions) {
    std::size_t count = 0;
    // Two vectors a step, tested together: candidates are rare.
    for (; i + 128 <= positions && count + 2 <= kMostPassing; i += 128) {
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
      passing[count] = {i, _mm512_test_epi8_mask(low, low)};
      passing[count + 1] = {i + 64, _mm512_test_epi8_mask(high, high)};
      count += 2;
    }
    for (std::size_t k = 0; k < count; ++k) {
      for (std::uint64_t mask = passing[k].positions; mask != 0; mask &= mask - 1) {
        const std::size_t at = passing[k].at + static_cast<std::size_t>(std::countr_zero(mask));
        if (const SignatureBits matched = ConfirmAvx512(data + at, words, vectors);
            matched != 0 && !keep(at, matched)) {
          return at + 1;
        }
      }
    }
  }
  return i;
}

template <class Confirm, class Keep>
__attribute__((target("avx2"))) std::size_t CollectAvx2(const std::uint8_t* data,
                                                        std::size_t positions,
                                                        const std::uint8_t* tables,
                                                        const Confirm& confirm, const Keep& keep) {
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
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
      if (const SignatureBits matched = confirm(data + at); matched != 0 && !keep(at, matched)) {
        return at + 1;
      }
    }
  }
  return i;
}
#endif

}  // namespace

SignatureScan::SignatureScan(const std::vector<Signature>& signatures, Vectors vectors) {
#if defined(__x86_64__)
  if (vectors == Vectors::Widest && __builtin_cpu_supports("avx512vbmi")) {
    path_ = Path::Avx512;
  } else if (vectors != Vectors::None && __builtin_cpu_supports("avx2")) {
    path_ = Path::Avx2;
  }
#else
  (void)vectors;
#endif
  if (signatures.size() > kMaxSignatures) {
    throw std::invalid_argument("SignatureScan: too many signatures");
  }
  words_.bytes.fill(1);  // masked by 0: no word matches
  vectors_ = (signatures.size() + 15) / 16;
  for (std::size_t s = 0; s < signatures.size(); ++s) {
    const Signature& signature = signatures[s];
    const std::uint32_t mask = Word(signature.mask.data());
    words_.bytes[s] = Word(signature.bytes.data()) & mask;
    words_.masks[s] = mask;
    for (unsigned byte = 0; byte < 256; ++byte) {
      const auto value = static_cast<std::uint8_t>(byte);
      const SignatureBits bit = SignatureBits{1} << s;
      if (Signature::Holds(signature.refusedThird, value)) words_.refusedThird[byte] |= bit;
      if (Signature::Holds(signature.refusedFourth, value)) words_.refusedFourth[byte] |= bit;
    }
  }
  // Each signature goes to the bucket where it lets the fewest more byte
  // pairs through: the byte sets combine within a bucket, so signatures
  // alike share one (at no cost when the pairs they combine to are all
  // theirs), and unlike ones spread out. The loosest go first, so that they
  // get buckets of their own.
  std::vector<std::array<std::bitset<256>, 3>> allowed;
  std::vector<std::size_t> order;
  for (const Signature& signature : signatures) {
    order.push_back(allowed.size());
    allowed.push_back(
        {AllowedBytes(signature, 0), AllowedBytes(signature, 1), AllowedBytes(signature, 2)});
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return PairsLetThrough(allowed[a][0], allowed[a][1]) >
           PairsLetThrough(allowed[b][0], allowed[b][1]);
  });
  std::array<std::bitset<256>, 8> first{}, second{}, third{};
  for (const std::size_t s : order) {
    const auto& [a, b, c] = allowed[s];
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
    third[best] |= c;
    bucketMembers_[best] |= SignatureBits{1} << s;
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

inline SignatureBits SignatureScan::Confirm(const std::uint8_t* data) const noexcept {
  // The buckets again, from whole bytes: this drops the positions that only
  // the nibbles let through, before any signature is tried.
  unsigned buckets = exact_[data[0]] & exact_[256 + data[1]] & exact_[512 + data[2]];
  SignatureBits members = 0;
  for (; buckets != 0; buckets &= buckets - 1) members |= bucketMembers_[std::countr_zero(buckets)];
  SignatureBits matched = 0;
  const std::uint32_t word = Word(data);
  for (; members != 0; members &= members - 1) {
    const int s = std::countr_zero(members);
    if ((word & words_.masks[s]) == words_.bytes[s]) matched |= SignatureBits{1} << s;
  }
  return matched & ~(words_.refusedThird[data[2]] | words_.refusedFourth[data[3]]);
}

std::size_t SignatureScan::Collect(const std::uint8_t* data, std::size_t positions,
                                   std::vector<Match>& out, std::size_t most) const {
  if (out.size() >= most) return 0;
  // Keeps a position where signatures match; says whether there is room for more.
  const auto keep = [&](std::size_t at, SignatureBits matched) {
    out.push_back({at, matched});
    return out.size() < most;
  };
  std::size_t i = 0;
#if defined(__x86_64__)
  const auto confirm = [this](const std::uint8_t* at) { return Confirm(at); };
  if (path_ == Path::Avx512) {
    i = CollectAvx512(data, positions, exact_.data(), words_, vectors_, keep);
  } else if (path_ == Path::Avx2) {
    i = CollectAvx2(data, positions, nibbles_.data(), confirm, keep);
  }
  if (out.size() >= most) return i;
#endif
  for (; i < positions; ++i) {
    if (const SignatureBits matched = Confirm(data + i); matched != 0 && !keep(i, matched)) {
      return i + 1;
    }
  }
  return i;
}

}  // namespace tolvane
