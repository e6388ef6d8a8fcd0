// Standard MIDI Files: an "MThd" chunk, then the "MTrk" chunks it announces,
// big-endian and unpadded, with chunks of other types among them that
// readers skip. Also a RIFF "RMID" whose "data" chunk holds one: the find is
// then the whole RIFF.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>

#include "byte_fields.h"
#include "extents.h"
#include "format_recognizers.h"
#include "iff_form.h"
#include "wad_directory.h"

namespace tolvane {
namespace {

constexpr std::size_t kHeaderSize = 14;  // "MThd", length 6, format, tracks, division
constexpr std::size_t kChunkHeaderSize = 8;

/// Whether the 14 bytes at p are the header chunk of a Standard MIDI File:
/// length 6 (the only one written), format 0 with one track or format 1
/// or 2 with at least one, and a division of ticks per quarter note or of
/// one of the four SMPTE frame rates with ticks per frame.
bool IsHeader(const std::uint8_t* p) {
  if (!HasTag(p, "MThd") || Be32(p + 4) != 6) return false;
  const std::uint16_t format = Be16(p + 8);
  const std::uint16_t tracks = Be16(p + 10);
  if (format > 2 || tracks == 0 || (format == 0 && tracks != 1)) return false;
  const std::uint8_t high = p[12];
  const std::uint8_t low = p[13];
  if ((high & 0x80) == 0) return high != 0 || low != 0;
  // -24, -25, -29 or -30 frames per second, in two's complement.
  return (high == 0xE8 || high == 0xE7 || high == 0xE3 || high == 0xE2) && low != 0;
}

/// The bytes of a track's start that are looked through for its name: the
/// name comes among the first events, before any note.
constexpr std::size_t kNameSearch = 256;

/// A MIDI variable-length number at p[pos...end), at most four bytes; moves
/// pos past it. nullopt when it runs past end or over four bytes.
std::optional<std::uint32_t> VariableLength(const std::uint8_t* p, std::size_t& pos,
                                            std::size_t end) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4 && pos < end; ++i) {
    const std::uint8_t byte = p[pos++];
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

/// The name of the sequence (format 0 or 1) or of the first track, from
/// the first "sequence or track name" meta event among the events at tick
/// 0 that open the track's bytes; empty when a note or any other event comes
/// first.
std::string TrackName(std::span<const std::uint8_t> bytes) {
  const std::size_t end = bytes.size();
  for (std::size_t pos = 0; pos < end;) {
    const std::optional<std::uint32_t> delta = VariableLength(bytes.data(), pos, end);
    if (!delta || *delta != 0 || pos + 1 >= end) return {};
    const std::uint8_t status = bytes[pos++];
    std::uint8_t type = 0;
    if (status == 0xFF) {
      type = bytes[pos++];
    } else if (status != 0xF0 && status != 0xF7) {
      return {};
    }
    const std::optional<std::uint32_t> length = VariableLength(bytes.data(), pos, end);
    if (!length || *length > end - pos) return {};
    if (status == 0xFF && type == 0x03) return NameField(bytes.data() + pos, *length);
    pos += *length;
  }
  return {};
}

/// What a RIFF RMID must hold before its "data" chunk can: the form type
/// and the chunk's header and MThd chunk.
constexpr std::uint32_t kMinRmidLength = 4 + kChunkHeaderSize + kHeaderSize;

/// Where the first track's events lie in the source.
struct FirstTrack {
  std::int64_t at = -1;  // none
  std::uint32_t length = 0;
};

class MidiRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Midi; }

  /// Its tags, and a WAD's, whose directory names the music in its lumps.
  std::vector<Signature> Signatures() const override {
    std::vector<Signature> signatures = WadSignatures();
    signatures.push_back(TagSignature("MThd"));
    signatures.push_back(TagSignature("RIFF"));
    return signatures;
  }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    return SoundOrWad(source, offset, &Music,
                      [](ByteSource& bytes, std::int64_t at, std::int64_t) { return Music(bytes, at); });
  }

  /// The header's fields, or a RIFF's form type, as far as bytes reach:
  /// every RIFF WAVE's candidate stops here.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    if (IsWadTag(bytes.data())) return WadMayStart(bytes);
    if (HasTag(bytes.data(), "RIFF")) return bytes.size() < 12 || HasTag(bytes.data() + 8, "RMID");
    return bytes.size() < kHeaderSize || IsHeader(bytes.data());
  }

 private:
  // The file or RIFF RMID at offset, wherever it lies.
  static std::optional<SoundExtent> Music(ByteSource& source, std::int64_t offset) {
    std::array<std::uint8_t, kHeaderSize> header;
    if (!ReadFully(source, offset, header)) return std::nullopt;
    if (HasTag(header.data(), "RIFF")) return Rmid(source, offset, header);
    if (!IsHeader(header.data())) return std::nullopt;
    return Tracks(source, offset, Be16(header.data() + 10));
  }

  // The chunks after the header up to the end of the last of tracks "MTrk"
  // chunks, named by the first track. Each step moves forward by at least a
  // chunk header.
  static std::optional<SoundExtent> Tracks(ByteSource& source, std::int64_t offset,
                                           std::uint16_t tracks) {
    FirstTrack first;
    std::optional<SoundExtent> extent = TrackExtent(source, offset, tracks, first);
    if (extent && first.at >= 0) {
      std::array<std::uint8_t, kNameSearch> start;
      const std::size_t got = source.ReadAt(
          first.at, start.data(), std::min<std::size_t>(start.size(), first.length));
      extent->name = TrackName(std::span(start.data(), got));
    }
    return extent;
  }

  static std::optional<SoundExtent> TrackExtent(ByteSource& source, std::int64_t offset,
                                                std::uint16_t tracks, FirstTrack& first) {
    std::int64_t pos = kHeaderSize;  // from offset
    std::int64_t lastTrackEnd = 0;
    for (std::uint16_t found = 0; found < tracks;) {
      std::array<std::uint8_t, kChunkHeaderSize> chunk;
      if (!ReadFully(source, offset + pos, chunk)) {
        return WalkedExtent(source.Size() - offset, SoundEnd::Truncated);
      }
      const bool track = HasTag(chunk.data(), "MTrk");
      if (!track && !IsFourCc(chunk.data())) {
        // Bytes that are no chunk where a track was due: what came before
        // them stands, if it holds a track.
        if (found == 0) return std::nullopt;
        return WalkedExtent(lastTrackEnd, SoundEnd::Exact,
                            std::to_string(found) + " of " + std::to_string(tracks) +
                                " tracks, then bytes that are no chunk");
      }
      if (track && found == 0) {
        first = {offset + pos + static_cast<std::int64_t>(kChunkHeaderSize),
                 Be32(chunk.data() + 4)};
      }
      pos += static_cast<std::int64_t>(kChunkHeaderSize) + Be32(chunk.data() + 4);
      if (!SourceHolds(source, offset, pos)) {
        // Before the first track, only the header vouches for the chunks:
        // one that runs past the source is more likely chance bytes than
        // music cut short.
        if (found == 0 && !track) return std::nullopt;
        return WalkedExtent(pos, SoundEnd::Truncated);
      }
      if (track) {
        ++found;
        lastTrackEnd = pos;
      }
    }
    return WalkedExtent(pos, SoundEnd::Exact);
  }

  // The RIFF's chunks up to its "data" chunk, whose MThd header vouches for
  // it (a RIFF that the source ends before that holds no music); the RIFF's
  // length gives the end.
  static std::optional<SoundExtent> Rmid(ByteSource& source, std::int64_t offset,
                                         const std::array<std::uint8_t, kHeaderSize>& header) {
    const std::uint32_t length = Le32(header.data() + 4);
    if (!HasTag(header.data() + 8, "RMID") || length < kMinRmidLength) return std::nullopt;
    const std::int64_t end = 8 + std::int64_t{length};  // from offset
    for (std::int64_t pos = 12; pos + static_cast<std::int64_t>(kChunkHeaderSize) <= end;) {
      std::array<std::uint8_t, kChunkHeaderSize + kHeaderSize> chunk;
      const std::size_t got = source.ReadAt(offset + pos, chunk.data(), chunk.size());
      if (got < kChunkHeaderSize || !IsFourCc(chunk.data())) return std::nullopt;
      const std::uint32_t size = Le32(chunk.data() + 4);
      if (HasTag(chunk.data(), "data")) {
        if (got < chunk.size() || size < kHeaderSize || size > end - pos - kChunkHeaderSize ||
            !IsHeader(chunk.data() + kChunkHeaderSize)) {
          return std::nullopt;
        }
        return PaddedExtent(source, offset, length, "rmid");
      }
      pos += static_cast<std::int64_t>(kChunkHeaderSize) + size + (size & 1);
    }
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeMidiRecognizer() { return std::make_unique<MidiRecognizer>(); }

}  // namespace tolvane
