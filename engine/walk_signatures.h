// The signatures one walk looks for, and whose each is: every recognizer's,
// then every unpacker's where streams are looked for. A candidate's matched
// signatures go to their owners' quick looks, each owner asked once, and
// then to the owners themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plugin/sound_recognizer.h"
#include "plugin/unpacker.h"
#include "search_sounds.h"
#include "signature_scan.h"

namespace tolvane {

/// A set of the owners of one walk's signatures, of one kind: bit i for the
/// recognizer (or unpacker) at index i.
using OwnerBits = std::uint64_t;

/// The owners of the signatures a candidate matched.
struct CandidateOwners {
  OwnerBits recognizers = 0;
  OwnerBits unpackers = 0;
};

class WalkSignatures {
 public:
  /// The most recognizers, and the most unpackers, a walk tells apart.
  static constexpr std::size_t kMaxOwners = 64;

  /// unpackers null where streams are not looked for; both outlive this.
  /// Raises std::invalid_argument when they have more signatures than a
  /// SignatureScan tells apart, or are more than kMaxOwners.
  WalkSignatures(const Recognizers& recognizers, const Unpackers* unpackers);

  /// Every signature, in owners' order: as the walk's SignatureScan numbers
  /// them.
  const std::vector<Signature>& All() const { return all_; }

  /// What is left of a candidate's signatures once their owners had a
  /// quick look at its bytes; from any thread.
  SignatureBits Screened(SignatureBits signatures, std::span<const std::uint8_t> bytes) const;

  /// The recognizers and unpackers whose signatures are among matched.
  CandidateOwners OwnersOf(SignatureBits matched) const;

 private:
  /// Whose signature s is: a recognizer's index, or the number of
  /// recognizers plus an unpacker's.
  std::size_t Owner(int s) const { return owner_[static_cast<std::size_t>(s)]; }
  /// Whether the owner of index lets a candidate with bytes through its
  /// quick look.
  bool MayStart(std::size_t index, std::span<const std::uint8_t> bytes) const;

  const Recognizers& recognizers_;
  const Unpackers* const unpackers_;
  std::vector<Signature> all_;
  std::vector<std::size_t> owner_;
  /// Per owner, its signatures as bits.
  std::vector<SignatureBits> signaturesOf_;
};

}  // namespace tolvane
