// Running one format's recognizer over bytes in memory, and checking what
// every recognizer promises about the extents it returns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/sound_recognizer.h"
#include "support/memory_bytes.h"

namespace tolvane::testing {

/// Bytes in memory that count the reads made of them.
class CountingBytes final : public ByteSource {
 public:
  explicit CountingBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::int64_t Size() const override { return bytes_.Size(); }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    ++reads_;
    return bytes_.ReadAt(pos, out, count);
  }
  int Reads() const { return reads_; }

 private:
  MemoryBytes bytes_;
  int reads_ = 0;
};

/// The formats whose sounds end where a header's size or a walk over their
/// chunks or blocks says: wave to caf.
FormatSet ContainerFormats();

/// The registry's recognizer of format.
std::unique_ptr<SoundRecognizer> RecognizerOf(SoundFormat format);

/// Whether one of the recognizer's signatures matches the bytes at offset.
bool SignatureMatches(const SoundRecognizer& recognizer, const std::vector<std::uint8_t>& bytes,
                      std::size_t offset);

/// Whether extent keeps the promises of its kind for a sound at offset of a
/// source of size bytes: a positive size; Exact within the source, ToEnd
/// exactly to its end, Truncated not within it; the sounds a directory
/// lists (SoundExtent::inner), each Exact inside it and in the order of
/// their offsets. A nullopt keeps them all.
::testing::AssertionResult KeepsPromises(const std::optional<SoundExtent>& extent,
                                         std::int64_t offset, std::int64_t size);

/// Asks every recognizer at every offset where one of its signatures
/// matches bytes (damaged on purpose): each answer keeps its promises, and
/// no answer reads more than slack + a quarter of the bytes in reads.
void ExpectSoundAnswersEverywhere(const Recognizers& recognizers,
                                  const std::vector<std::uint8_t>& bytes, const std::string& name,
                                  std::int64_t slack);

}  // namespace tolvane::testing
