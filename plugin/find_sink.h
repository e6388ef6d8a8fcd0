// Where a search delivers its finds.
#pragma once

#include <cstdint>

#include "base/byte_source.h"
#include "base/sound_format.h"
#include "base/stream_address.h"
#include "sound_extent.h"
#include "stream_end.h"

namespace tolvane {

/// One find as a search delivers it.
struct Find {
  /// Where its first byte ("RIFF" for a wave) lies in the searched file,
  /// or inside the decoded bytes of the innermost of layers.
  std::int64_t offset = 0;
  SoundFormat format = SoundFormat::Wave;
  /// Where it ends and what it is, from its format's recognizer; null from
  /// the classic walks, which read no further than a wave's header. Valid
  /// during the call it is passed to.
  const SoundExtent* extent = nullptr;
  /// The streams around it, outermost first; null (or empty) for a find in
  /// the file's own bytes. Valid during the call it is passed to.
  const StreamLayers* layers = nullptr;
  /// The bytes it lies in: the file's, or the innermost stream's decoded
  /// ones, positioned as offset is. Null from the classic walks; valid
  /// during the call it is passed to.
  ByteSource* bytes = nullptr;
};

/// A stream a deep search met, as it delivers it after the finds inside,
/// once it is decoded.
struct StreamReport {
  /// The streams on the way to it, itself last.
  const StreamLayers& layers;
  /// Its decoded bytes, as far as they are searched.
  std::int64_t size = 0;
  StreamEnd end = StreamEnd::Complete;
};

/// The consumer of one search's finds. The search engine itself holds no
/// limits: every bound on size, count or position belongs to a sink, which
/// enforces it by raising an error from the call that crosses it.
class FindSink {
 public:
  virtual ~FindSink() = default;

  /// The file is open and measured (bytes); nothing has been read yet.
  virtual void Begin(std::int64_t size) = 0;
  /// Counts one find, whose "RIFF" starts at offset; finds come in the
  /// order the method meets them. Returns the running number of finds, which
  /// the search passes on to its observer.
  virtual std::uint64_t Count(std::int64_t offset) = 0;
  /// Keeps the find just counted as number. The original search keeps it
  /// after its observer has seen the count and pumped, the alternate one
  /// before it reads the chunk's length, as the table has always been filled.
  /// Returns whether the search goes on: false ends it there, as a stop
  /// does, with nothing more read (a sink that wants one find needs no more).
  virtual bool Keep(std::uint64_t number, const Find& find) = 0;
  /// The alternate walk is about to jump to position, past a find's body.
  virtual void Resuming(std::int64_t position) { (void)position; }
  /// A deep search met a stream of compressed data, decoded or not (when
  /// its end says it is refused).
  virtual void Stream(const StreamReport& report) { (void)report; }
  /// The search has ended without an error (also when it was stopped) and
  /// the file is closed.
  virtual void End() {}
};

/// How the alternate walk reads a chunk's 32-bit length field: as the
/// table's searches always have (signed: a negative one jumps back), or as
/// RIFF readers do (unsigned: up to 4 GiB - 1 ahead).
enum class LengthField { Signed, Unsigned };

/// How the engine walks a file beyond what its method prescribes.
struct SearchRules {
  /// How the alternate walk reads length fields.
  LengthField length;
  /// Whether the original search passes over holes unread (disk images are
  /// mostly holes). The table's search reads every byte as it always has:
  /// a stop is seen, and a read error met, where it always was.
  bool skipHoles;
};

/// The found-wave table's searches, and those without the table.
inline constexpr SearchRules kTableRules{LengthField::Signed, false};
inline constexpr SearchRules kUnlimitedRules{LengthField::Unsigned, true};

/// The little-endian length field bytes as length reads it.
inline std::int64_t ChunkLength(const std::uint8_t (&bytes)[4], LengthField length) {
  const std::uint32_t bits =
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return length == LengthField::Signed ? std::int64_t{static_cast<std::int32_t>(bits)}
                                       : std::int64_t{bits};
}

}  // namespace tolvane
