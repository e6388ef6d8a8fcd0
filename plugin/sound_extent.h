// Where a recognized sound ends and what it is, as a recognizer tells the
// engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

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

struct InnerSound;

/// What a bank's header says of one of its samples, whose bytes carry no
/// header of their own: 16-bit mono points at rate, the loop from
/// loopStart to one before loopEnd, in points from its first.
struct BankSample {
  std::uint32_t rate = 0;
  std::int64_t loopStart = 0;
  std::int64_t loopEnd = 0;
};

/// A sound that starts at a candidate position, or lead bytes before it.
struct SoundExtent {
  /// Bytes from its first byte to one past its last: pad bytes and trailing
  /// tags that belong to it included. Always > 0.
  std::int64_t size = 0;
  /// How many of its bytes lie before the candidate position, for a format
  /// whose tag lies inside its header (a ProTracker module's at 1080): it
  /// starts at the candidate - lead, never before the source's start, and
  /// a search takes it only where it starts at or after the end of the
  /// find before it.
  std::int64_t lead = 0;
  SoundEnd end = SoundEnd::Exact;
  /// What the headers say it is inside its format, when they say it
  /// cheaply ("vorbis", "opus", "flac", "speex" in Ogg; "layer 3" in MPEG;
  /// "aifc" ...); empty otherwise.
  std::string codec;
  /// The name the sound's own bytes or its container give it (a module's
  /// title, a MIDI sequence's name, a WAD lump's name, a bank's sample
  /// name), in printable ASCII; empty when they give none.
  std::string name;
  /// For a bank's sample (bare 16-bit points): its rate and loop.
  std::optional<BankSample> sample;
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
  /// The sounds of this format that a directory inside it lists (a WAD's
  /// lumps, a bank's samples), in the order of their offsets: each is a
  /// find of its own, after this one unless it is no sound itself but only
  /// that directory (onlyInner); then no candidate of the format inside
  /// size is looked at: the directory decides.
  std::vector<InnerSound> inner;
  bool onlyInner = false;
};

/// A sound a directory lists.
struct InnerSound {
  /// Where it starts, from the start of the extent that lists it.
  std::int64_t at = 0;
  SoundExtent extent;
};

}  // namespace tolvane
