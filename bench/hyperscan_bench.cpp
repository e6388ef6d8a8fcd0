// Hyperscan over the prefilter's signatures, the yardstick SignatureScan is
// measured against: the same block, the same signatures, every position.
#include <benchmark/benchmark.h>
#include <hs.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_block.h"
#include "engine/signature_scan.h"

namespace {

using tolvane::SignatureScan;

struct FreeDatabase {
  void operator()(hs_database_t* database) const noexcept { hs_free_database(database); }
};
struct FreeScratch {
  void operator()(hs_scratch_t* scratch) const noexcept { hs_free_scratch(scratch); }
};
struct FreeCompileError {
  void operator()(hs_compile_error_t* error) const noexcept { hs_free_compile_error(error); }
};

/// A byte as a pattern literal (patterns are C strings: no byte stands for itself).
std::string Escaped(unsigned byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  return {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
}

/// The pattern of a signature: the class of the bytes each position allows
/// (its mask, less the values it refuses), a literal where that is one
/// byte, any byte (under HS_FLAG_DOTALL) where it is all.
std::string Pattern(const tolvane::Signature& signature) {
  std::string pattern;
  for (std::size_t k = 0; k < SignatureScan::kLength; ++k) {
    std::string allowed;
    int count = 0;
    for (unsigned value = 0; value < 256; ++value) {
      if (signature.Allows(k, static_cast<std::uint8_t>(value))) {
        allowed += Escaped(value);
        ++count;
      }
    }
    pattern += count == 256 ? "." : count == 1 ? allowed : "[" + allowed + "]";
  }
  return pattern;
}

/// Every signature as one block-mode database, the signature's index its id.
class HyperscanScan {
 public:
  /// Raises std::runtime_error when Hyperscan refuses a pattern or memory.
  explicit HyperscanScan(const std::vector<tolvane::Signature>& signatures) {
    std::vector<std::string> patterns;
    std::vector<const char*> expressions;
    std::vector<unsigned> flags(signatures.size(), HS_FLAG_DOTALL);
    std::vector<unsigned> ids;
    for (const auto& signature : signatures) {
      patterns.push_back(Pattern(signature));
      ids.push_back(static_cast<unsigned>(ids.size()));
    }
    for (const auto& pattern : patterns) expressions.push_back(pattern.c_str());
    hs_database_t* database = nullptr;
    hs_compile_error_t* error = nullptr;
    if (hs_compile_multi(expressions.data(), flags.data(), ids.data(),
                         static_cast<unsigned>(expressions.size()), HS_MODE_BLOCK, nullptr,
                         &database, &error) != HS_SUCCESS) {
      const std::unique_ptr<hs_compile_error_t, FreeCompileError> owned(error);
      throw std::runtime_error(std::string("Hyperscan refuses the signatures: ") + error->message);
    }
    database_.reset(database);
    hs_scratch_t* scratch = nullptr;
    if (hs_alloc_scratch(database_.get(), &scratch) != HS_SUCCESS) {
      throw std::runtime_error("Hyperscan has no scratch space");
    }
    scratch_.reset(scratch);
  }

  /// Appends every match at a position < positions as SignatureScan::Collect
  /// does when out has room for all: ascending, one entry per position with
  /// its signatures as bits. data must hold positions + kLength - 1 bytes.
  /// Says whether Hyperscan scanned the bytes.
  bool Collect(const std::uint8_t* data, std::size_t positions,
               std::vector<SignatureScan::Match>& out) const {
    return hs_scan(database_.get(), reinterpret_cast<const char*>(data),
                   static_cast<unsigned>(positions + SignatureScan::kLength - 1), 0, scratch_.get(),
                   Record, &out) == HS_SUCCESS;
  }

 private:
  /// Hyperscan reports matches by ascending end, so the signatures of one
  /// position come one after the other.
  static int Record(unsigned id, unsigned long long /*from*/, unsigned long long to,
                    unsigned /*flags*/, void* context) {
    auto& out = *static_cast<std::vector<SignatureScan::Match>*>(context);
    const std::size_t position = to - SignatureScan::kLength;
    if (!out.empty() && out.back().position == position) {
      out.back().signatures |= 1u << id;
    } else {
      out.push_back({position, 1u << id});
    }
    return 0;  // go on scanning
  }

  std::unique_ptr<hs_database_t, FreeDatabase> database_;
  std::unique_ptr<hs_scratch_t, FreeScratch> scratch_;
};

/// Raises std::runtime_error unless both found the same signatures at the same positions.
void CheckSameMatches(const std::vector<SignatureScan::Match>& hyperscan,
                      const std::vector<SignatureScan::Match>& ours) {
  const auto same = [](const SignatureScan::Match& a, const SignatureScan::Match& b) {
    return a.position == b.position && a.signatures == b.signatures;
  };
  if (!std::equal(hyperscan.begin(), hyperscan.end(), ours.begin(), ours.end(), same)) {
    throw std::runtime_error("Hyperscan's matches differ from SignatureScan's (" +
                             std::to_string(hyperscan.size()) + " against " +
                             std::to_string(ours.size()) + " matches)");
  }
}

/// Hyperscan's scan of a choice of formats, over the block BM_SignatureScan
/// scans; before the timing, its matches are checked against SignatureScan's.
void BM_Hyperscan(benchmark::State& state, tolvane::FormatSet formats) {
  const auto signatures = tolvane::SignaturesOf(formats);
  const auto block = tolvane::RandomBlock();
  std::vector<SignatureScan::Match> matches;
  std::unique_ptr<const HyperscanScan> scan;
  try {
    scan = std::make_unique<const HyperscanScan>(signatures);
    std::vector<SignatureScan::Match> ours;
    SignatureScan(signatures)
        .Collect(block.data(), tolvane::kBenchPositions, ours, tolvane::kBenchPositions);
    if (!scan->Collect(block.data(), tolvane::kBenchPositions, matches)) {
      throw std::runtime_error("Hyperscan's scan failed");
    }
    CheckSameMatches(matches, ours);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  std::size_t candidates = 0;
  for (auto _ : state) {
    matches.clear();
    if (!scan->Collect(block.data(), tolvane::kBenchPositions, matches)) {
      state.SkipWithError("Hyperscan's scan failed");
      break;
    }
    candidates += matches.size();
    benchmark::DoNotOptimize(matches.data());
  }
  tolvane::ReportBlockScans(state, signatures.size(), candidates);
}
BENCHMARK_CAPTURE(BM_Hyperscan, all, tolvane::FormatSet::All());
BENCHMARK_CAPTURE(BM_Hyperscan, all_but_mp3, tolvane::AllButMp3());

}  // namespace
