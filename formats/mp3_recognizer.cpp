// MPEG audio (layers 1 to 3): a chain of frames, each header giving the
// frame's length, optionally after an ID3v2 tag and before trailing
// APE, Lyrics3 and ID3v1 tags. Without a tag in front, a chain of a few
// frames of one kind is the evidence: the frame sync alone turns up about
// once per 2 KiB of any data.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "format_recognizers.h"
#include "forward_reader.h"

namespace tolvane {
namespace {

/// Frames in a row that make a sound without a tag in front of them. Layer
/// 1, rare in sounds, is what tables of small negative numbers in programs
/// look like (0xFFFF...), often for a few "frames" in a row.
constexpr int kUntaggedFrames = 4;
constexpr int kUntaggedLayer1Frames = 8;
/// Fewer frames than this with no tag and no encoder's count make a
/// doubtful sound: chance bytes in programs give runs of up to about eight.
constexpr int kVouchingFrames = 16;
constexpr std::size_t kId3v2HeaderSize = 10;
constexpr std::size_t kId3v1Size = 128;
constexpr std::size_t kApeHeaderSize = 32;
/// Enough of a frame to hold a Xing, Info or VBRI header's byte count, and
/// a layer 1 frame's bit allocation.
constexpr std::size_t kFrameStart = 64;

struct Frame {
  int version = 0;  // the header's two bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer = 0;
  int rateIndex = 0;
  int channelMode = 0;
  int modeExtension = 0;
  bool protectedByCrc = false;
  std::int64_t size = 0;

  bool SameStream(const Frame& other) const {
    return version == other.version && layer == other.layer && rateIndex == other.rateIndex &&
           channelMode == other.channelMode;
  }
};

std::uint32_t Be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

/// The frame whose header is at p, when the header is a valid one. Free
/// format (no bitrate) is not taken: its frames do not say their length.
std::optional<Frame> ParseFrame(const std::uint8_t* p) {
  // kbit/s by [MPEG-1?][layer - 1][index - 1]; MPEG-2 and 2.5 share a table.
  static constexpr std::uint16_t kBitrates[2][3][14] = {
      {{32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
      {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}};
  static constexpr int kRates[3] = {44100, 48000, 32000};
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
  Frame frame;
  frame.version = (p[1] >> 3) & 3;
  const int layerBits = (p[1] >> 1) & 3;
  const int bitrateIndex = p[2] >> 4;
  frame.rateIndex = (p[2] >> 2) & 3;
  if (frame.version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
      frame.rateIndex == 3 || (p[3] & 3) == 2) {
    return std::nullopt;
  }
  frame.layer = 4 - layerBits;
  frame.protectedByCrc = (p[1] & 1) == 0;
  frame.channelMode = p[3] >> 6;
  frame.modeExtension = (p[3] >> 4) & 3;
  const bool mpeg1 = frame.version == 3;
  const std::int64_t bitrate = 1000 * kBitrates[mpeg1][frame.layer - 1][bitrateIndex - 1];
  const std::int64_t rate = kRates[frame.rateIndex] >> (mpeg1 ? 0 : frame.version == 2 ? 1 : 2);
  const int padding = (p[2] >> 1) & 1;
  if (frame.layer == 1) {
    frame.size = (12 * bitrate / rate + padding) * 4;
  } else {
    const int perSample = frame.layer == 3 && !mpeg1 ? 72 : 144;
    frame.size = perSample * bitrate / rate + padding;
  }
  return frame;
}

/// Whether a frame's first bytes can start its kind of frame. A layer 1
/// frame's bit allocation (4 bits per subband and channel) never holds 15,
/// where the tables in programs that look like layer 1 frames mostly do.
bool PlausibleStart(const Frame& frame, std::span<const std::uint8_t> bytes) {
  if (frame.layer != 1) return true;
  const std::size_t jointBound = 4 * (static_cast<std::size_t>(frame.modeExtension) + 1);
  const std::size_t allocations = frame.channelMode == 3   ? 32
                                  : frame.channelMode == 1 ? 32 + jointBound
                                                           : 64;
  const std::size_t start = 4 + (frame.protectedByCrc ? 2 : 0);
  for (std::size_t i = 0; i < allocations && start + i / 2 < bytes.size(); ++i) {
    const std::uint8_t byte = bytes[start + i / 2];
    if (((i % 2 == 0 ? byte >> 4 : byte) & 0x0F) == 0x0F) return false;
  }
  return true;
}

/// The byte count of a Xing, Info or VBRI header in a frame's first bytes:
/// how long the stream is from this frame's start, as its encoder wrote it.
/// 0 when the frame holds such a header without a count; nullopt when it
/// holds none.
std::optional<std::int64_t> VbrByteCount(const Frame& frame, std::span<const std::uint8_t> bytes) {
  const bool mono = frame.channelMode == 3;
  const std::size_t sideInfo = frame.version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const std::size_t xing = 4 + (frame.protectedByCrc ? 2 : 0) + sideInfo;
  if (bytes.size() >= xing + 16 &&
      (std::memcmp(&bytes[xing], "Xing", 4) == 0 || std::memcmp(&bytes[xing], "Info", 4) == 0)) {
    const std::uint32_t flags = Be32(&bytes[xing + 4]);
    if (!(flags & 2)) return 0;
    return Be32(&bytes[xing + 8 + ((flags & 1) ? 4 : 0)]);
  }
  constexpr std::size_t vbri = 4 + 32;
  if (bytes.size() >= vbri + 14 && std::memcmp(&bytes[vbri], "VBRI", 4) == 0) {
    return Be32(&bytes[vbri + 10]);
  }
  return std::nullopt;
}

/// The length of the ID3v2 tag at the start of bytes, when there is one.
std::optional<std::int64_t> Id3v2Size(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kId3v2HeaderSize || std::memcmp(bytes.data(), "ID3", 3) != 0 || bytes[3] < 2 ||
      bytes[3] > 4 || bytes[4] == 0xFF || (bytes[5] & 0x0F) != 0) {
    return std::nullopt;
  }
  std::int64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (bytes[i] & 0x80) return std::nullopt;
    size = (size << 7) | bytes[i];
  }
  const bool footer = bytes[3] == 4 && (bytes[5] & 0x10);
  return static_cast<std::int64_t>(kId3v2HeaderSize) * (footer ? 2 : 1) + size;
}

bool Digits(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    if (byte < '0' || byte > '9') return false;
  }
  return true;
}

std::int64_t Number(std::span<const std::uint8_t> digits) {
  std::int64_t value = 0;
  for (const std::uint8_t digit : digits) value = value * 10 + (digit - '0');
  return value;
}

/// The length of an APE tag (with its header) at pos, 0 when none is there.
std::int64_t ApeTagSize(ForwardReader& reader, std::int64_t pos) {
  const auto header = reader.At(pos, kApeHeaderSize);
  if (header.size() < kApeHeaderSize || std::memcmp(header.data(), "APETAGEX", 8) != 0 ||
      !(Le32(&header[20]) & (1u << 29))) {
    return 0;
  }
  const std::int64_t size = static_cast<std::int64_t>(kApeHeaderSize) + Le32(&header[12]);
  const auto footer = reader.At(pos + size - kApeHeaderSize, 8);
  return footer.size() == 8 && std::memcmp(footer.data(), "APETAGEX", 8) == 0 ? size : 0;
}

/// The length of a Lyrics3 tag (version 1 or 2) at pos, 0 when none is there.
std::int64_t Lyrics3Size(ForwardReader& reader, std::int64_t pos) {
  constexpr std::string_view kBegin = "LYRICSBEGIN";
  constexpr std::string_view kEnd1 = "LYRICSEND";
  constexpr std::string_view kEnd2 = "LYRICS200";
  constexpr std::size_t kMaxLyrics1 = 5100;
  const auto begin = reader.At(pos, kBegin.size());
  if (begin.size() < kBegin.size() ||
      std::memcmp(begin.data(), kBegin.data(), kBegin.size()) != 0) {
    return 0;
  }
  // Version 2: fields of a three-letter name and a five-digit length, then
  // the tag's length in six digits before its end mark.
  for (std::int64_t field = pos + static_cast<std::int64_t>(kBegin.size());;) {
    const auto head = reader.At(field, 6 + kEnd2.size());
    if (head.size() == 6 + kEnd2.size() && Digits(head.first(6)) &&
        std::memcmp(&head[6], kEnd2.data(), kEnd2.size()) == 0) {
      if (Number(head.first(6)) != field - pos) break;
      return field - pos + static_cast<std::int64_t>(head.size());
    }
    if (head.size() < 8 || !Digits(head.subspan(3, 5)) || head[0] < 'A' || head[0] > 'Z') break;
    field += 8 + Number(head.subspan(3, 5));
  }
  // Version 1: no lengths, an end mark within 5100 bytes.
  const auto bytes = reader.At(pos, kBegin.size() + kMaxLyrics1 + kEnd1.size());
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t end = text.find(kEnd1, kBegin.size());
  return end == std::string_view::npos ? 0 : static_cast<std::int64_t>(end + kEnd1.size());
}

/// pos moved past the tags that follow a stream's last frame, in the order
/// taggers append them.
std::int64_t PastTrailingTags(ForwardReader& reader, std::int64_t pos) {
  pos += ApeTagSize(reader, pos);
  pos += Lyrics3Size(reader, pos);
  const auto id3v1 = reader.At(pos, kId3v1Size);
  if (id3v1.size() == kId3v1Size && std::memcmp(id3v1.data(), "TAG", 3) == 0) pos += kId3v1Size;
  return pos;
}

std::optional<Frame> FrameAt(ByteSource& source, std::int64_t pos) {
  std::array<std::uint8_t, 4> header{};
  if (source.ReadAt(pos, header.data(), header.size()) < header.size()) return std::nullopt;
  return ParseFrame(header.data());
}

/// ID3, and two frame syncs: MPEG-1 and 2, and MPEG-2.5.
std::vector<Signature> FrameSignatures() {
  // A search tells at most 32 signatures apart, among every format's and
  // unpacker's, so the syncs share masks: version bits 1x in one, 00 in the
  // other (the reserved 01 stays out). The reserved layer 00 gets through
  // both, 6 second bytes of 24; MayStart() refuses it before anything else.
  std::vector<Signature> signatures{Signature{{'I', 'D', '3', 0}, {0xFF, 0xFF, 0xFF, 0}}};
  for (const auto& [second, mask] : {std::pair<std::uint8_t, std::uint8_t>{0xF0, 0xF0},
                                     std::pair<std::uint8_t, std::uint8_t>{0xE0, 0xF8}}) {
    Signature sync{{0xFF, second, 0, 0}, {0xFF, mask, 0, 0}};
    // The reserved bitrates and sample rate (third byte) and emphasis
    // (fourth) that ParseFrame refuses beside every second byte of a frame
    // the mask lets through: a third of chance syncs, passed over before
    // any call.
    constexpr std::uint8_t kTakenThird = 0x90;
    sync.refusedThird.fill(~std::uint64_t{0});
    sync.refusedFourth.fill(~std::uint64_t{0});
    for (unsigned value = 0; value < 256; ++value) {
      const auto two = static_cast<std::uint8_t>(value);
      const std::uint8_t taken[4] = {0xFF, two, kTakenThird, 0};
      if ((two & mask) != second || !ParseFrame(taken)) continue;
      for (unsigned other = 0; other < 256; ++other) {
        const auto byte = static_cast<std::uint8_t>(other);
        const std::uint8_t third[4] = {0xFF, two, byte, 0};
        const std::uint8_t fourth[4] = {0xFF, two, kTakenThird, byte};
        const std::uint64_t bit = std::uint64_t{1} << other % 64;
        if (ParseFrame(third)) sync.refusedThird[other / 64] &= ~bit;
        if (ParseFrame(fourth)) sync.refusedFourth[other / 64] &= ~bit;
      }
    }
    signatures.push_back(sync);
  }
  return signatures;
}

class Mp3Recognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Mp3; }

  std::vector<Signature> Signatures() const override {
    static const std::vector<Signature> kSignatures = FrameSignatures();
    return kSignatures;
  }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kFrameStart> head{};
    const std::size_t got = source.ReadAt(offset, head.data(), head.size());
    if (const auto tag = Id3v2Size(std::span(head).first(got))) {
      const auto first = FrameAt(source, offset + *tag);
      if (!first) return std::nullopt;
      return Walk(source, offset, offset + *tag, *first, 1);
    }
    if (got < 4) return std::nullopt;
    const auto first = ParseFrame(head.data());
    if (!first || !PlausibleStart(*first, std::span(head).first(got))) return std::nullopt;
    const auto second = FrameAt(source, offset + first->size);
    if (!second || !second->SameStream(*first)) return std::nullopt;
    return Walk(source, offset, offset, *first,
                first->layer == 1 ? kUntaggedLayer1Frames : kUntaggedFrames);
  }

  /// The first tests of Recognize() on a frame without a tag, as far as
  /// bytes reach: a plausible frame, followed by one of the same stream.
  bool MayStart(std::span<const std::uint8_t> bytes) const override {
    if (std::memcmp(bytes.data(), "ID3", 3) == 0) return true;
    const auto first = ParseFrame(bytes.data());
    if (!first || !PlausibleStart(*first, bytes.first(std::min(bytes.size(), kFrameStart)))) {
      return false;
    }
    const auto next = static_cast<std::size_t>(first->size);
    if (bytes.size() < next + 4) return true;
    const auto second = ParseFrame(bytes.data() + next);
    return second && second->SameStream(*first);
  }

 private:
  // The frames from start on that are of first's kind, and the tags after
  // them; nullopt when fewer than required frames are there.
  static std::optional<SoundExtent> Walk(ByteSource& source, std::int64_t offset,
                                         std::int64_t start, const Frame& first, int required) {
    ForwardReader reader(source);
    std::int64_t limit = std::numeric_limits<std::int64_t>::max();  // no frame runs past it
    std::int64_t claimed = 0;  // the end the first frame's VBR header gives
    std::int64_t pos = start;
    int frames = 0;
    bool cut = false;  // whether the source ends inside the last frame
    while (pos < limit) {
      const auto bytes = reader.At(pos, kFrameStart);
      if (bytes.size() < 4) break;
      const auto frame = ParseFrame(bytes.data());
      if (!frame || !frame->SameStream(first) || !PlausibleStart(*frame, bytes)) break;
      const auto count = VbrByteCount(*frame, bytes);
      if (frames > 0 && count) break;  // the first frame of the next stream
      if (count && *count >= frame->size) {
        // The encoder's own count is evidence enough beside the frames
        // already seen.
        required = std::min(required, 2);
        claimed = pos + *count;
        limit = claimed;
      }
      const std::int64_t frameEnd = pos + frame->size;
      if (const std::int64_t held = source.SizeUpTo(frameEnd); held < frameEnd) {
        // Cut, unless it is past the end the count gives, inside the source.
        cut = claimed == 0 || claimed >= held;
        break;
      }
      if (frameEnd > limit) break;
      ++frames;
      pos = frameEnd;
    }
    if (frames + (cut ? 1 : 0) < required) return std::nullopt;
    SoundExtent extent;
    extent.codec = "layer " + std::to_string(first.layer);
    if (cut || (claimed != 0 && source.SizeUpTo(claimed) < claimed)) {
      // The source ends before the sound: its size is known.
      extent.end = SoundEnd::Truncated;
      extent.size = source.Size() - offset;
    } else {
      extent.size = PastTrailingTags(reader, pos) - offset;
    }
    const bool tagged = start != offset || claimed != 0 || extent.size != pos - offset;
    if (!tagged && frames < kVouchingFrames) {
      extent.doubtful = true;
      extent.notes.push_back(std::to_string(frames) +
                             " frames with no tag or encoder's count: perhaps chance bytes");
    }
    return extent;
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeMp3Recognizer() { return std::make_unique<Mp3Recognizer>(); }

}  // namespace tolvane
