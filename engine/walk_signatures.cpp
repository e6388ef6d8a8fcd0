#include "walk_signatures.h"

#include <bit>

namespace tolvane {

WalkSignatures::WalkSignatures(const Recognizers& recognizers, const Unpackers* unpackers)
    : recognizers_(recognizers), unpackers_(unpackers) {
  const auto add = [&](const std::vector<Signature>& signatures) {
    signaturesOf_.push_back(0);
    for (const Signature& signature : signatures) {
      signaturesOf_.back() |= 1u << all_.size();
      all_.push_back(signature);
      owner_.push_back(signaturesOf_.size() - 1);
    }
  };
  for (const auto& recognizer : recognizers) add(recognizer->Signatures());
  if (unpackers != nullptr) {
    for (const auto& unpacker : *unpackers) add(unpacker->Signatures());
  }
}

bool WalkSignatures::MayStart(std::size_t index, std::span<const std::uint8_t> bytes) const {
  if (index < recognizers_.size()) return recognizers_[index]->MayStart(bytes);
  return (*unpackers_)[index - recognizers_.size()]->MayStart(bytes);
}

std::uint32_t WalkSignatures::Screened(std::uint32_t signatures,
                                       std::span<const std::uint8_t> bytes) const {
  // Only the owners of the signatures matched, each once: most candidates
  // match one signature of some thirty.
  std::uint32_t left = signatures;
  for (std::uint32_t unasked = signatures; unasked != 0;) {
    const std::size_t index = Owner(std::countr_zero(unasked));
    unasked &= ~signaturesOf_[index];
    if (!MayStart(index, bytes)) left &= ~signaturesOf_[index];
  }
  return left;
}

}  // namespace tolvane
