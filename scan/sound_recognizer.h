// What the engine asks of each sound format: where a sound of it may start,
// whether one does start there, and where it ends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "sound_format.h"

namespace tolvane {

/// The first bytes every sound of a format starts with: a candidate
/// position p is one where (byte[p + i] & mask[i]) == bytes[i] for i < 4,
/// and neither the third nor the fourth byte is one that the signature
/// refuses. The engine's prefilter tests the first three bytes of every
/// signature at once and hands each position that passes to the
/// recognizer; a signature whose first two mask bytes are 0xFF filters best.
struct Signature {
  /// A set of byte values: value v is bit v % 64 of word v / 64.
  using ByteSet = std::array<std::uint64_t, 4>;

  std::array<std::uint8_t, 4> bytes{};
  std::array<std::uint8_t, 4> mask{0xFF, 0xFF, 0xFF, 0xFF};
  /// Values that the mask lets through but no sound has there, where a mask
  /// cannot say it (an MPEG header's reserved bitrate and sample rate):
  /// none by default.
  ByteSet refusedThird{};
  ByteSet refusedFourth{};

  static bool Holds(const ByteSet& set, std::uint8_t value) {
    return (set[value / 64] >> (value % 64) & 1) != 0;
  }

  /// Whether byte k (< 4) of a match may be value: its mask lets it
  /// through and it is not refused there.
  bool Allows(std::size_t k, std::uint8_t value) const {
    if ((value & mask[k]) != (bytes[k] & mask[k])) return false;
    return !(k == 2 && Holds(refusedThird, value)) && !(k == 3 && Holds(refusedFourth, value));
  }

  /// Whether the four bytes at data match.
  bool Matches(const std::uint8_t* data) const {
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      if (!Allows(k, data[k])) return false;
    }
    return true;
  }
};

/// How a recognized sound ends.
enum class SoundEnd {
  /// Its headers or its walk give its end, within the source.
  Exact,
  /// It claims to run past the end of the source (or its walk meets the end
  /// of the source before its last frame): size is what it claims where it
  /// says, else what the source holds of it.
  Truncated,
  /// Its format stores no end (an "unknown size" field): size runs to the
  /// end of the source.
  ToEnd
};

/// "exact", "truncated", "to-end".
inline const char* SoundEndName(SoundEnd end) {
  switch (end) {
    case SoundEnd::Exact:
      return "exact";
    case SoundEnd::Truncated:
      return "truncated";
    case SoundEnd::ToEnd:
      return "to-end";
  }
  return "";
}

/// A sound that starts at a candidate position.
struct SoundExtent {
  /// Bytes from its first byte to one past its last: pad bytes and trailing
  /// tags that belong to it included. Always > 0.
  std::int64_t size = 0;
  SoundEnd end = SoundEnd::Exact;
  /// What the headers say it is inside its format, when they say it
  /// cheaply ("vorbis", "opus", "flac", "speex" in Ogg; "layer 3" in MPEG;
  /// "aifc" ...); empty otherwise.
  std::string codec;
  /// Oddities met on the way, in words for a person ("page 12: CRC
  /// mismatch", "no terminator block: ends at the last whole block").
  std::vector<std::string> notes;
  /// Whether nothing but a short run of headers vouches for it, as chance
  /// bytes in programs can give (a few MPEG frame headers in a row, with no
  /// tag and no encoder's count): listed, but not taken for a sound.
  bool doubtful = false;
  /// Whether nothing bounds it but the end of the source (an AU sound of
  /// unknown size): a search ends it where the next find starts.
  bool endsAtNextFind = false;
};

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

}  // namespace tolvane
