// The candidates of a walk's window: collected part by part by the thread
// that read each part (where the bytes are still in its core's cache), each
// screened there by a quick look at its bytes, and taken in order by the walk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "signature_scan.h"

namespace tolvane {

class WindowCandidates {
 public:
  /// What is left of a candidate's signatures (as bits) after a quick look
  /// at its bytes; called on the thread that collected it.
  using Screen =
      std::function<SignatureBits(SignatureBits signatures, std::span<const std::uint8_t> bytes)>;

  /// Candidates collected at most at once, whatever the bytes hold.
  static constexpr std::size_t kBatch = 1024;

  /// Candidates of scan's signatures, screened by screen; both outlive this.
  WindowCandidates(const SignatureScan& scan, Screen screen);

  /// Forgets the parts collected: before each read of the window.
  void Clear();

  /// Collects the candidates of part (0 or 1) of the window's bytes,
  /// [from, to): those whose signature bytes all lie before to. Each part
  /// only by one thread at once, and only before the walk asks At().
  void CollectPart(int part, const std::uint8_t* bytes, std::size_t from, std::size_t to);

  /// Candidates at window positions from `from` on, in order, where no more
  /// than positions are looked at.
  struct Batch {
    std::size_t from = 0;                       // its first position
    std::size_t looked = 0;                     // the first it did not look at
    std::vector<SignatureScan::Match> matches;  // at positions counted from from
  };

  /// The batch that looked at position from: a part's, or one collected
  /// now from data (the window's size bytes) up to where the next part
  /// begins.
  const Batch& At(const std::uint8_t* data, std::size_t size, std::size_t from,
                  std::size_t positions);

 private:
  /// Collects [from, from + count) of bytes into batch, screened with the
  /// bytes before end.
  void Collect(Batch& batch, const std::uint8_t* bytes, std::size_t from, std::size_t count,
               std::size_t end) const;

  const SignatureScan& scan_;
  const Screen screen_;
  std::array<Batch, 2> parts_;
  std::array<bool, 2> collected_{};
  Batch here_;
};

}  // namespace tolvane
