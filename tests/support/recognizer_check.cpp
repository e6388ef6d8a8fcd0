/*
 * Drives recognizers over bytes in memory and holds their answers against the rules for sound
 * extents. ExpectSoundAnswersEverywhere is the main loop: SignatureMatches picks the offsets worth
 * asking about, the recognizer answers there, and KeepsPromises judges the answer. KeepsPromises
 * calls itself for the sounds that a directory lists, so directories within directories are
 * checked the same way.
 */
#include "support/recognizer_check.h"

#include <stdexcept>

#include "catalog/recognizers.h"

namespace tolvane::testing {

FormatSet ContainerFormats() {
  FormatSet formats;
  for (const SoundFormat format :
       {SoundFormat::Wave, SoundFormat::Rifx, SoundFormat::Rf64, SoundFormat::Bw64,
        SoundFormat::W64, SoundFormat::Aiff, SoundFormat::Au, SoundFormat::Voc, SoundFormat::Caf}) {
    formats.Add(format);
  }
  return formats;
}

std::unique_ptr<SoundRecognizer> RecognizerOf(SoundFormat format) {
  auto recognizers = MakeRecognizers(FormatSet::Only(format));
  // The set names one format, so a count other than one means the registry does not fit the
  // caller's assumption; it also makes front() valid below.
  if (recognizers.size() != 1) throw std::logic_error("no single recognizer of the format");
  return std::move(recognizers.front());
}

bool SignatureMatches(const SoundRecognizer& recognizer, const std::vector<std::uint8_t>& bytes,
                      std::size_t offset) {
  for (const Signature& signature : recognizer.Signatures()) {
    // The length test comes first because Matches gets a bare pointer and cannot tell where the
    // bytes end. A 4-byte signature at offset 7 of 10 bytes would need 11, so it is passed over.
    if (offset + signature.bytes.size() <= bytes.size() &&
        signature.Matches(bytes.data() + offset)) {
      return true;
    }
  }
  return false;
}

::testing::AssertionResult KeepsPromises(const std::optional<SoundExtent>& extent,
                                         std::int64_t offset, std::int64_t size) {
  if (!extent) return ::testing::AssertionSuccess();
  // A sound whose tag lies inside it starts lead bytes before the tag.
  const std::int64_t start = offset - extent->lead;
  // With a tag at 100, a lead of 20 and a source of 500 bytes, the sound starts at 80 and 420
  // bytes are available. An Exact size of 420 passes and 421 fails; ToEnd must be 420; Truncated
  // must be 420 or more.
  const std::int64_t available = size - start;
  const char* broken = nullptr;
  // The first broken rule is the one reported. Size and start are tested before the kinds of end,
  // whose comparisons mean little for a start outside the source.
  if (extent->size <= 0) {
    broken = "a size that is not positive";
  } else if (extent->lead < 0 || start < 0) {
    broken = "a start before the source's";
  } else if (extent->end == SoundEnd::Exact && extent->size > available) {
    broken = "an exact end past the source's end";
  } else if (extent->end == SoundEnd::ToEnd && extent->size != available) {
    broken = "a run to the end that ends elsewhere";
  } else if (extent->end == SoundEnd::Truncated && extent->size < available) {
    broken = "a truncated sound that the source holds whole";
  }
  if (broken == nullptr) {
    // The sounds a directory lists lie inside it, in order, each whole.
    std::int64_t previous = -1;
    for (const InnerSound& inner : extent->inner) {
      // Offsets are relative to the directory's start and must rise strictly, so a duplicate
      // fails; previous begins at -1 to let the first sound sit at 0. The nested call gets the
      // absolute offset and the whole source's size.
      if (inner.at <= previous || inner.at + inner.extent.size > extent->size ||
          inner.extent.end != SoundEnd::Exact ||
          !KeepsPromises(inner.extent, start + inner.at, size)) {
        return ::testing::AssertionFailure()
               << "a listed sound at " << inner.at << " of size " << inner.extent.size
               << " that is not whole inside the directory's " << extent->size << " bytes";
      }
      previous = inner.at;
    }
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << broken << ": size " << extent->size << " at offset " << start << " of " << size;
}

void ExpectSoundAnswersEverywhere(const Recognizers& recognizers,
                                  const std::vector<std::uint8_t>& bytes, const std::string& name,
                                  std::int64_t slack) {
  for (const auto& recognizer : recognizers) {
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
      if (!SignatureMatches(*recognizer, bytes, offset)) continue;
      // A fresh source for each question, so the count of reads belongs to one answer alone.
      CountingBytes source(bytes);
      const auto o = static_cast<std::int64_t>(offset);
      const auto extent = recognizer->Recognize(source, o);
      // A broken promise ends the whole function here, while too many reads are reported and the
      // loop goes on.
      ASSERT_TRUE(KeepsPromises(extent, o, source.Size())) << name;
      // The limit is on calls of ReadAt, not on bytes: with a slack of 50 and 1000 bytes, 300
      // reads are still allowed.
      EXPECT_LE(source.Reads(), slack + source.Size() / 4) << name;
    }
  }
}

}  // namespace tolvane::testing
