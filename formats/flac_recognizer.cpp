// FLAC: "fLaC", metadata blocks (STREAMINFO first), then frames. Frames do
// not store their length: a frame ends where the next one's header starts
// and the CRC-16 of the bytes before it checks out; the last frame (and one
// without such a follower) is read through, its subframes' structure but
// not their samples, to where its CRC-16 is. A stream ends with the frame
// that completes STREAMINFO's sample count, or, when the count is unknown,
// with its last valid frame.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "flac_bits.h"
#include "format_recognizers.h"
#include "forward_reader.h"
#include "stream_crc.h"

namespace tolvane {
namespace {

constexpr std::size_t kStreamInfoSize = 34;
constexpr std::size_t kStartSize = 8 + kStreamInfoSize;  // "fLaC", block header, STREAMINFO
constexpr std::size_t kMaxFrameHeader = 16;
constexpr int kLastMetadataType = 6;  // PICTURE; later numbers are reserved

struct StreamInfo {
  std::uint32_t maxBlock = 0;
  std::uint32_t channels = 0;
  std::uint32_t bits = 0;
  std::int64_t totalSamples = 0;  // 0: not known
};

std::uint32_t Be(const std::uint8_t* p, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | p[i];
  return value;
}

std::optional<StreamInfo> ParseStart(std::span<const std::uint8_t, kStartSize> start) {
  if (std::memcmp(start.data(), "fLaC", 4) != 0 || (start[4] & 0x7F) != 0 ||
      Be(&start[5], 3) != kStreamInfoSize) {
    return std::nullopt;
  }
  const std::uint8_t* info = &start[8];
  const std::uint32_t minBlock = Be(info, 2);
  StreamInfo stream;
  stream.maxBlock = Be(info + 2, 2);
  const std::uint32_t rate = Be(info + 10, 3) >> 4;
  stream.channels = ((info[12] >> 1) & 7) + 1;
  stream.bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
  stream.totalSamples = (static_cast<std::int64_t>(info[13] & 0x0F) << 32) | Be(info + 14, 4);
  if (minBlock < 16 || stream.maxBlock < minBlock || rate == 0 || stream.bits < 4) {
    return std::nullopt;
  }
  return stream;
}

struct FrameHeader {
  std::size_t size = 0;  // bytes, its CRC-8 included
  std::uint32_t blockSize = 0;
  std::uint32_t bits = 0;
  int channelAssignment = 0;
  bool variableBlocks = false;
  std::uint64_t number = 0;  // the frame's number, or its first sample's
};

/// The frame header at the start of bytes, when it is a valid one.
std::optional<FrameHeader> ParseFrameHeader(std::span<const std::uint8_t> bytes,
                                            const StreamInfo& stream) {
  static constexpr std::uint32_t kBits[8] = {0, 8, 12, 0, 16, 20, 24, 32};
  if (bytes.size() < 6 || bytes[0] != 0xFF || (bytes[1] & 0xFE) != 0xF8) return std::nullopt;
  FrameHeader header;
  header.variableBlocks = bytes[1] & 1;
  const int blockCode = bytes[2] >> 4;
  const int rateCode = bytes[2] & 0x0F;
  header.channelAssignment = bytes[3] >> 4;
  const int bitsCode = (bytes[3] >> 1) & 7;
  if (blockCode == 0 || rateCode == 15 || header.channelAssignment > 10 || bitsCode == 3 ||
      (bytes[3] & 1)) {
    return std::nullopt;
  }
  // The frame (or sample) number, UTF-8 coded in up to 7 bytes.
  std::size_t at = 4;
  const int lead = std::countl_one(bytes[at]);
  if (lead == 1 || lead > 7) return std::nullopt;
  const std::size_t length = lead == 0 ? 1 : lead;
  const std::size_t blockBytes = blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
  const std::size_t rateBytes = rateCode == 12 ? 1 : rateCode > 12 ? 2 : 0;
  if (bytes.size() < at + length + blockBytes + rateBytes + 1) return std::nullopt;
  header.number = bytes[at] & (0x7F >> lead);
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[at + i] & 0xC0) != 0x80) return std::nullopt;
    header.number = (header.number << 6) | (bytes[at + i] & 0x3F);
  }
  at += length;
  if (blockBytes != 0) {
    header.blockSize = Be(&bytes[at], static_cast<int>(blockBytes)) + 1;
  } else {
    header.blockSize = blockCode == 1  ? 192
                       : blockCode < 6 ? 576u << (blockCode - 2)
                                       : 256u << (blockCode - 8);
  }
  at += blockBytes + rateBytes;
  header.size = at + 1;
  const std::uint32_t channels = header.channelAssignment < 8 ? header.channelAssignment + 1 : 2;
  header.bits = bitsCode == 0 ? stream.bits : kBits[bitsCode];
  if (Crc8(bytes.first(at)) != bytes[at] || channels != stream.channels ||
      header.bits != stream.bits || header.blockSize > stream.maxBlock) {
    return std::nullopt;
  }
  return header;
}

/// Reads a residual through; false when its coding is not a valid one.
bool SkipResidual(FlacBits& bits, std::uint32_t blockSize, std::uint32_t order) {
  const std::uint32_t method = bits.Read(2);
  if (method > 1) return false;
  const int parameterBits = method == 0 ? 4 : 5;
  const std::uint32_t escape = method == 0 ? 15 : 31;
  const std::uint32_t partitionOrder = bits.Read(4);
  const std::uint32_t perPartition = blockSize >> partitionOrder;
  if ((perPartition << partitionOrder) != blockSize || perPartition < order) return false;
  for (std::uint32_t partition = 0; partition < (1u << partitionOrder); ++partition) {
    const std::uint32_t samples = perPartition - (partition == 0 ? order : 0);
    const std::uint32_t parameter = bits.Read(parameterBits);
    if (parameter == escape) {
      bits.Skip(std::uint64_t{samples} * bits.Read(5));
      continue;
    }
    for (std::uint32_t i = 0; i < samples && bits.Complete(); ++i) {
      if (bits.Unary() > std::uint64_t{1} << 32) return false;
      bits.Skip(parameter);
    }
  }
  return true;
}

/// Reads one subframe through; false when it is not a valid one.
bool SkipSubframe(FlacBits& bits, std::uint32_t blockSize, std::uint32_t sampleBits) {
  if (bits.Read(1) != 0) return false;
  const std::uint32_t type = bits.Read(6);
  if (bits.Read(1)) {
    const std::uint64_t wasted = bits.Unary() + 1;
    if (wasted >= sampleBits) return false;
    sampleBits -= static_cast<std::uint32_t>(wasted);
  }
  if (type == 0) {
    bits.Skip(sampleBits);
    return true;
  }
  if (type == 1) {
    bits.Skip(std::uint64_t{blockSize} * sampleBits);
    return true;
  }
  if (type >= 8 && type <= 12) {
    const std::uint32_t order = type - 8;
    bits.Skip(std::uint64_t{order} * sampleBits);
    return SkipResidual(bits, blockSize, order);
  }
  if (type >= 32) {
    const std::uint32_t order = type - 31;
    bits.Skip(std::uint64_t{order} * sampleBits);
    const std::uint32_t precision = bits.Read(4) + 1;
    if (precision == 16) return false;
    bits.Skip(5 + std::uint64_t{order} * precision);
    return SkipResidual(bits, blockSize, order);
  }
  return false;
}

enum class FrameEnd { Valid, Invalid, CutOff };

/// Reads the frame whose header is at pos through to its CRC-16.
FrameEnd ReadFrame(ForwardReader& reader, std::int64_t& pos, const FrameHeader& header) {
  FlacBits bits(reader, pos);
  bits.Skip(8 * header.size);
  const int channels = header.channelAssignment < 8 ? header.channelAssignment + 1 : 2;
  for (int channel = 0; channel < channels; ++channel) {
    // Left/side, right/side and mid/side store their side channel one bit wider.
    const bool side = (header.channelAssignment == 8 && channel == 1) ||
                      (header.channelAssignment == 9 && channel == 0) ||
                      (header.channelAssignment == 10 && channel == 1);
    if (!SkipSubframe(bits, header.blockSize, header.bits + (side ? 1 : 0))) {
      return bits.Complete() ? FrameEnd::Invalid : FrameEnd::CutOff;
    }
  }
  const bool padded = bits.AlignToByte() == 0;
  bits.Read(16);
  if (!bits.Complete()) return FrameEnd::CutOff;
  if (!padded || bits.Crc() != 0) return FrameEnd::Invalid;
  pos = bits.Position();
  return FrameEnd::Valid;
}

/// The end of the frame at pos when the next frame follows it: the first
/// position within reach where the CRC-16 of the bytes from pos checks out
/// and a header of the next number starts. Far cheaper than reading the
/// frame through; a stream's last frame, or a damaged one, has no such end.
std::optional<std::int64_t> EndBeforeNextFrame(ForwardReader& reader, std::int64_t pos,
                                               const FrameHeader& header, std::uint64_t nextNumber,
                                               const StreamInfo& stream) {
  constexpr std::int64_t kChunk = 64 * 1024;
  // No encoder writes a frame longer than its samples stored verbatim.
  const std::int64_t verbatim =
      static_cast<std::int64_t>(header.size) + 2 +
      static_cast<std::int64_t>(stream.channels) *
          ((std::int64_t{header.blockSize} * (header.bits + 1) + 7) / 8 + 8);
  const std::int64_t reach = reader.SizeUpTo(pos + verbatim);
  const std::int64_t shortest = pos + static_cast<std::int64_t>(header.size) + 3;
  std::uint16_t crc = 0;
  for (std::int64_t at = pos; at < reach;) {
    const auto chunk = reader.At(at, static_cast<std::size_t>(std::min(kChunk, reach - at)));
    if (chunk.empty()) break;
    std::size_t i = 0;
    while (i < chunk.size() &&
           !(chunk[i] == 0xFF && crc == 0 && at + static_cast<std::int64_t>(i) >= shortest)) {
      crc = Crc16Add(crc, chunk[i++]);
    }
    at += static_cast<std::int64_t>(i);
    if (i == chunk.size()) continue;
    const auto next = ParseFrameHeader(reader.At(at, kMaxFrameHeader), stream);
    if (next && next->variableBlocks == header.variableBlocks && next->number == nextNumber) {
      return at;
    }
    crc = Crc16Add(crc, 0xFF);
    ++at;
  }
  return std::nullopt;
}

class FlacWalk {
 public:
  FlacWalk(ByteSource& source, std::int64_t offset, const StreamInfo& stream)
      : reader_(source), offset_(offset), stream_(stream) {}

  std::optional<SoundExtent> Run() {
    SoundExtent extent;
    extent.codec = "flac";
    std::int64_t pos = offset_ + 4;
    for (bool last = false; !last;) {
      const auto block = reader_.At(pos, 4);
      if (block.size() < 4) return CutOff(extent);
      last = block[0] & 0x80;
      const int type = block[0] & 0x7F;
      if (pos > offset_ + 4 && (type == 0 || type > kLastMetadataType)) return std::nullopt;
      pos += 4 + Be(&block[1], 3);
    }
    if (reader_.SizeUpTo(pos) < pos) return CutOff(extent);
    std::int64_t samples = 0;
    for (std::int64_t frames = 0; stream_.totalSamples == 0 || samples < stream_.totalSamples;
         ++frames) {
      const auto bytes = reader_.At(pos, kMaxFrameHeader);
      const auto header = ParseFrameHeader(bytes, stream_);
      FrameEnd end = FrameEnd::Invalid;
      if (header) {
        const std::int64_t expected = header->variableBlocks ? samples : frames;
        if (header->number == static_cast<std::uint64_t>(expected)) {
          const bool last =
              stream_.totalSamples != 0 && samples + header->blockSize >= stream_.totalSamples;
          const std::uint64_t next =
              header->variableBlocks ? samples + header->blockSize : frames + 1;
          const auto found =
              last ? std::nullopt : EndBeforeNextFrame(reader_, pos, *header, next, stream_);
          if (found) {
            pos = *found;
            end = FrameEnd::Valid;
          } else {
            end = ReadFrame(reader_, pos, *header);
          }
        }
      } else if (bytes.size() < kMaxFrameHeader && stream_.totalSamples != 0) {
        end = FrameEnd::CutOff;  // the source ends before the frames it counts
      }
      if (end == FrameEnd::CutOff) return CutOff(extent);
      if (end == FrameEnd::Invalid) {
        if (frames == 0) return std::nullopt;
        if (stream_.totalSamples != 0) {
          extent.notes.push_back("frame " + std::to_string(frames + 1) + " at byte " +
                                 std::to_string(pos - offset_) +
                                 " is not valid: " + std::to_string(samples) + " of " +
                                 std::to_string(stream_.totalSamples) + " samples");
        }
        break;
      }
      samples += header->blockSize;
    }
    extent.size = pos - offset_;
    return extent;
  }

 private:
  std::optional<SoundExtent> CutOff(SoundExtent& extent) const {
    extent.end = SoundEnd::Truncated;
    extent.size = reader_.Size() - offset_;
    return std::move(extent);
  }

  ForwardReader reader_;
  std::int64_t offset_;
  StreamInfo stream_;
};

class FlacRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Flac; }

  std::vector<Signature> Signatures() const override { return {Signature{{'f', 'L', 'a', 'C'}}}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kStartSize> start{};
    if (source.ReadAt(offset, start.data(), start.size()) < start.size()) return std::nullopt;
    const auto stream = ParseStart(start);
    if (!stream) return std::nullopt;
    return FlacWalk(source, offset, *stream).Run();
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeFlacRecognizer() { return std::make_unique<FlacRecognizer>(); }

}  // namespace tolvane
