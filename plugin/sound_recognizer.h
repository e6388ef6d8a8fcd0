// What the engine asks of each sound format: where a sound of it may start,
// whether one does start there, and where it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/byte_source.h"
#include "base/sound_format.h"
#include "signature.h"
#include "sound_extent.h"

namespace tolvane {

class SoundRecognizer {
 public:
  virtual ~SoundRecognizer() = default;

  virtual SoundFormat Format() const = 0;

  /// The ways a sound of this format can start (one or a few).
  virtual std::vector<Signature> Signatures() const = 0;

  /// Whether a sound of this format starts at offset in source (where one of
  /// Signatures() matched); if so, its extent. Work and memory are bounded
  /// by the sound's own size whatever its bytes claim: every step of a walk
  /// moves forward, lengths are checked before they are used, and nothing
  /// is allocated by a length read from the source. Raises IoError only
  /// when a read fails, never for what the bytes say: bytes that are not a
  /// sound of this format give nullopt.
  virtual std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const = 0;

  /// A quick look at the bytes where one of Signatures() matched, made by
  /// the thread that read them, on any thread: false only where Recognize()
  /// would give nullopt there. bytes are those the caller holds from the
  /// candidate on, at least 4 of them. Every candidate passes by default.
  virtual bool MayStart(std::span<const std::uint8_t> bytes) const {
    (void)bytes;
    return true;
  }
};

using Recognizers = std::vector<std::unique_ptr<SoundRecognizer>>;

}  // namespace tolvane
