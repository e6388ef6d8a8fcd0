// Ogg: a run of pages, each guarded by its own CRC, from the first stream's
// beginning-of-stream page to the last stream's end-of-stream page. Streams
// multiplexed into one group and groups chained one after the other (each
// new group's pages start once every stream of the previous one ended) are
// one sound, as players read them.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "format_recognizers.h"
#include "forward_reader.h"
#include "stream_crc.h"

namespace tolvane {
namespace {

constexpr std::size_t kHeaderSize = 27;
constexpr std::size_t kCrcAt = 22;
constexpr std::uint8_t kContinued = 0x01;
constexpr std::uint8_t kBeginning = 0x02;
constexpr std::uint8_t kEnd = 0x04;
// Real files multiplex a few streams; a cap keeps a hostile run of
// beginning pages from making each page's lookup slow.
constexpr std::size_t kMaxStreams = 64;

struct PageHeader {
  std::uint8_t flags = 0;
  std::uint32_t serial = 0;
  std::uint32_t crc = 0;
  std::size_t segments = 0;
};

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

/// The fixed part of a page header, when the bytes are one.
std::optional<PageHeader> ParseHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "OggS", 4) != 0 || bytes[4] != 0 ||
      (bytes[5] & ~(kContinued | kBeginning | kEnd)) != 0) {
    return std::nullopt;
  }
  return PageHeader{bytes[5], Le32(&bytes[14]), Le32(&bytes[kCrcAt]), bytes[26]};
}

std::uint32_t PageCrc(std::span<const std::uint8_t> page) {
  static constexpr std::array<std::uint8_t, 4> kZeroCrc{};
  std::uint32_t crc = OggCrc(0, page.first(kCrcAt));
  crc = OggCrc(crc, kZeroCrc);
  return OggCrc(crc, page.subspan(kCrcAt + 4));
}

/// The codec of a stream, from its first packet.
std::string CodecOf(std::span<const std::uint8_t> packet) {
  struct Magic {
    std::string_view bytes;
    const char* codec;
  };
  static constexpr std::array<Magic, 4> kMagic{{{"\x01vorbis", "vorbis"},
                                                {"OpusHead", "opus"},
                                                {"\177FLAC", "flac"},
                                                {"Speex   ", "speex"}}};
  for (const Magic& magic : kMagic) {
    if (packet.size() >= magic.bytes.size() &&
        std::memcmp(packet.data(), magic.bytes.data(), magic.bytes.size()) == 0) {
      return magic.codec;
    }
  }
  return {};
}

class OggWalk {
 public:
  OggWalk(ByteSource& source, std::int64_t offset)
      : reader_(source), offset_(offset), end_(offset) {}

  std::optional<SoundExtent> Run() {
    for (std::int64_t page = 1;; ++page) {
      const Outcome step = TakePage(page);
      if (step == Outcome::Next) continue;
      if (end_ == offset_) return std::nullopt;
      if (step == Outcome::CutOff) {
        extent_.end = SoundEnd::Truncated;
        extent_.size = reader_.Size() - offset_;
      } else {
        extent_.size = end_ - offset_;
        if (!live_.empty()) {
          extent_.notes.push_back("no end-of-stream page: ends after page " +
                                  std::to_string(page - 1));
        }
      }
      extent_.codec = codec_;
      return std::move(extent_);
    }
  }

 private:
  enum class Outcome { Next, Stop, CutOff };

  // Takes the page at end_ into the sound, or says why the sound ends before it.
  Outcome TakePage(std::int64_t page) {
    auto bytes = reader_.At(end_, kHeaderSize);
    const auto header = ParseHeader(bytes);
    if (!header) {
      return bytes.size() < kHeaderSize && !live_.empty() ? Outcome::CutOff : Outcome::Stop;
    }
    bytes = reader_.At(end_, kHeaderSize + header->segments);
    if (bytes.size() < kHeaderSize + header->segments) {
      return live_.empty() ? Outcome::Stop : Outcome::CutOff;
    }
    std::size_t size = kHeaderSize + header->segments;
    for (std::size_t i = 0; i < header->segments; ++i) size += bytes[kHeaderSize + i];
    bytes = reader_.At(end_, size);
    if (bytes.size() < size) return live_.empty() ? Outcome::Stop : Outcome::CutOff;
    if (PageCrc(bytes) != header->crc) {
      if (!live_.empty()) {
        extent_.notes.push_back("page " + std::to_string(page) + " at byte " +
                                std::to_string(end_ - offset_) + ": CRC mismatch");
      }
      return Outcome::Stop;
    }
    if (!Admit(*header, bytes.subspan(kHeaderSize + header->segments))) return Outcome::Stop;
    end_ += static_cast<std::int64_t>(size);
    return Outcome::Next;
  }

  // Whether a page with a valid CRC belongs to the group being walked (or
  // starts the next group of the chain), keeping count of its streams.
  bool Admit(const PageHeader& header, std::span<const std::uint8_t> body) {
    const auto stream = std::find(live_.begin(), live_.end(), header.serial);
    if (header.flags & kBeginning) {
      // Beginning pages come first in a group, before any other page of it.
      if ((header.flags & kContinued) || stream != live_.end() || (!live_.empty() && !opening_)) {
        return false;
      }
      if (live_.size() == kMaxStreams) {
        extent_.notes.push_back("more than " + std::to_string(kMaxStreams) + " streams at once");
        return false;
      }
      if (live_.empty()) opening_ = true;
      if (codec_.empty()) codec_ = CodecOf(body);
      if (!(header.flags & kEnd)) live_.push_back(header.serial);
      return true;
    }
    if (stream == live_.end()) return false;
    opening_ = false;
    if (header.flags & kEnd) live_.erase(stream);
    return true;
  }

  ForwardReader reader_;
  std::int64_t offset_;
  std::int64_t end_;
  std::vector<std::uint32_t> live_;  // the serials of streams not ended yet
  bool opening_ = false;             // whether only beginning pages of the group came yet
  std::string codec_;
  SoundExtent extent_;
};

class OggRecognizer final : public SoundRecognizer {
 public:
  SoundFormat Format() const override { return SoundFormat::Ogg; }

  std::vector<Signature> Signatures() const override { return {Signature{{'O', 'g', 'g', 'S'}}}; }

  std::optional<SoundExtent> Recognize(ByteSource& source, std::int64_t offset) const override {
    std::array<std::uint8_t, kHeaderSize> first{};
    if (source.ReadAt(offset, first.data(), first.size()) < first.size()) return std::nullopt;
    const auto header = ParseHeader(first);
    if (!header || !(header->flags & kBeginning)) return std::nullopt;
    return OggWalk(source, offset).Run();
  }
};

}  // namespace

std::unique_ptr<SoundRecognizer> MakeOggRecognizer() { return std::make_unique<OggRecognizer>(); }

}  // namespace tolvane
