// The signatures one walk looks for, and whose each is: every recognizer's,
// then every unpacker's where streams are looked for. A candidate's matched
// signatures go to their owners' quick looks, each owner asked once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plugin/sound_recognizer.h"
#include "plugin/unpacker.h"
#include "search_sounds.h"

namespace tolvane {

class WalkSignatures {
 public:
  /// unpackers null where streams are not looked for; both outlive this.
  WalkSignatures(const Recognizers& recognizers, const Unpackers* unpackers);

  /// Every signature, in owners' order: as the walk's SignatureScan numbers
  /// them.
  const std::vector<Signature>& All() const { return all_; }

  /// Whose signature s is: a recognizer's index, or the number of
  /// recognizers plus an unpacker's.
  std::size_t Owner(int s) const { return owner_[static_cast<std::size_t>(s)]; }

  /// What is left of a candidate's signatures (as bits) once their owners
  /// had a quick look at its bytes; from any thread.
  std::uint32_t Screened(std::uint32_t signatures, std::span<const std::uint8_t> bytes) const;

 private:
  /// Whether the owner of index lets a candidate with bytes through its
  /// quick look.
  bool MayStart(std::size_t index, std::span<const std::uint8_t> bytes) const;

  const Recognizers& recognizers_;
  const Unpackers* const unpackers_;
  std::vector<Signature> all_;
  std::vector<std::size_t> owner_;
  /// Per owner, its signatures as bits.
  std::vector<std::uint32_t> signaturesOf_;
};

}  // namespace tolvane
