/*
 * Numbers the signatures of all plug-ins in one sequence and maps the bits of a match back to the
 * plug-ins they belong to. The constructor builds the numbering; Screened() and OwnersOf() only
 * read it. Owners share one index space with the recognizers first, so an unpacker's place in its
 * own list is its owner index less the number of recognizers.
 */
#include "walk_signatures.h"

#include <bit>
#include <stdexcept>

namespace tolvane {

WalkSignatures::WalkSignatures(const Recognizers& recognizers, const Unpackers* unpackers)
    : recognizers_(recognizers), unpackers_(unpackers) {
  const auto add = [&](const std::vector<Signature>& signatures) {
    // Pushed even for a plug-in without signatures, to keep owner indexes in step with the
    // plug-ins.
    signaturesOf_.push_back(0);
    for (const Signature& signature : signatures) {
      if (all_.size() == SignatureScan::kMaxSignatures) {
        throw std::invalid_argument("a walk's plug-ins have more signatures than it tells apart");
      }
      signaturesOf_.back() |= SignatureBits{1} << all_.size();
      all_.push_back(signature);
      owner_.push_back(signaturesOf_.size() - 1);
    }
  };
  for (const auto& recognizer : recognizers) add(recognizer->Signatures());
  if (unpackers != nullptr) {
    for (const auto& unpacker : *unpackers) add(unpacker->Signatures());
  }
  // OwnersOf() shifts a 64-bit one by these indexes, so each kind must stay below 64.
  if (recognizers.size() > kMaxOwners || signaturesOf_.size() - recognizers.size() > kMaxOwners) {
    throw std::invalid_argument("a walk has more plug-ins than it tells apart");
  }
}

bool WalkSignatures::MayStart(std::size_t index, std::span<const std::uint8_t> bytes) const {
  if (index < recognizers_.size()) return recognizers_[index]->MayStart(bytes);
  return (*unpackers_)[index - recognizers_.size()]->MayStart(bytes);
}

SignatureBits WalkSignatures::Screened(SignatureBits signatures,
                                       std::span<const std::uint8_t> bytes) const {
  // Only the owners of the signatures matched, each once: most candidates
  // match one signature of some thirty.
  SignatureBits left = signatures;
  for (SignatureBits unasked = signatures; unasked != 0;) {
    const std::size_t index = Owner(std::countr_zero(unasked));
    // Drops all of the owner's bits, matched or not. If owners hold 0x07 and 0x18 and 0x0B
    // matched, the first is asked for bits 0 and 1 together and 0x08 is left.
    unasked &= ~signaturesOf_[index];
    if (!MayStart(index, bytes)) left &= ~signaturesOf_[index];
  }
  return left;
}

CandidateOwners WalkSignatures::OwnersOf(SignatureBits matched) const {
  CandidateOwners owners;
  for (; matched != 0; matched &= matched - 1) {
    const std::size_t index = Owner(std::countr_zero(matched));
    if (index < recognizers_.size()) {
      owners.recognizers |= OwnerBits{1} << index;
    } else {
      owners.unpackers |= OwnerBits{1} << (index - recognizers_.size());
    }
  }
  return owners;
}

}  // namespace tolvane
