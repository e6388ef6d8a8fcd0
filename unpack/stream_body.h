// The body of a stream: its decoded bytes, from compressed data or stored
// as they are, read from a ByteSource at ascending positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/byte_source.h"
#include "plugin/unpacker.h"

namespace tolvane {

class StreamBody {
 public:
  virtual ~StreamBody() = default;
  /// Up to count decoded bytes; 0 only at the body's end or where it
  /// cannot go on, which Ending() then tells (Complete at its end).
  virtual std::size_t Read(std::uint8_t* out, std::size_t count) = 0;
  virtual StreamEnd Ending() const = 0;
  /// One past the last input byte the body used.
  virtual std::int64_t InputEnd() const = 0;
};

/// Compressed data from start, read no further than limit when one is
/// given, through one decoder's steps. Each codec gives the step, and the
/// most memory its decoder holds, taken from memory while the body lives.
class CodedBody : public StreamBody {
 public:
  CodedBody(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit,
            DecoderMemory& memory, std::int64_t needs)
      : input_(input),
        limit_(limit),
        next_(start),
        share_(memory, needs + static_cast<std::int64_t>(kInput)),
        ending_(share_ ? StreamEnd::Complete : StreamEnd::MemoryCapped),
        done_(!share_) {}

  /// Whether the decoder may be made: false when memory was short.
  bool Granted() const { return static_cast<bool>(share_); }

  std::size_t Read(std::uint8_t* out, std::size_t count) final;
  StreamEnd Ending() const final { return ending_; }
  std::int64_t InputEnd() const final {
    return next_ - static_cast<std::int64_t>(available_ + HeldBack());
  }

 protected:
  /// What a step of the decoder came to.
  enum class Step { Going, Ended, Damaged, CheckMismatch, MemoryCapped };
  /// Decodes from in (available bytes; none once the input has ended) into
  /// out (room bytes), moving both on by what it used and gave.
  virtual Step Decode(const std::uint8_t*& in, std::size_t& available, std::uint8_t*& out,
                      std::size_t& room) = 0;
  /// Input bytes the decoder took but has not used (read ahead into a bit
  /// buffer), which InputEnd() does not count.
  virtual std::size_t HeldBack() const { return 0; }

 private:
  static constexpr std::size_t kInput = 16 * 1024;
  /// The first read's size, doubled by each read up to kInput: most
  /// candidates in chance bytes fail within a few bytes, and reading (and
  /// copying) 16 KiB for each of them cost more than the whole scan.
  static constexpr std::size_t kFirstInput = 256;

  ByteSource& input_;
  const std::optional<std::int64_t> limit_;
  std::int64_t next_;  // where the next input read starts
  std::unique_ptr<std::uint8_t[]> in_ = std::make_unique_for_overwrite<std::uint8_t[]>(kInput);
  std::size_t nextRead_ = kFirstInput;
  const std::uint8_t* held_ = nullptr;  // the input read but not yet used
  std::size_t available_ = 0;
  const DecoderMemory::Share share_;
  StreamEnd ending_;
  bool done_;
};

/// size bytes stored as they are from start.
class StoredBody final : public StreamBody {
 public:
  StoredBody(ByteSource& input, std::int64_t start, std::int64_t size)
      : input_(input), next_(start), end_(start + size) {}

  std::size_t Read(std::uint8_t* out, std::size_t count) override;
  StreamEnd Ending() const override { return ending_; }
  std::int64_t InputEnd() const override { return next_; }

 private:
  ByteSource& input_;
  std::int64_t next_;
  const std::int64_t end_;
  StreamEnd ending_ = StreamEnd::Complete;
};

/// The most memory one decoder of xz, zstd or LZMA1 data may take: a
/// stream that asks for more (a dictionary or window of 16 MiB or more) is
/// listed, not read, so that nested streams stay within the search's bound.
inline constexpr std::uint64_t kDecoderMemory = std::uint64_t{16} << 20;

/// The decoders of each codec, over the same input as CodedBody.
using BodyMaker = std::unique_ptr<StreamBody> (*)(ByteSource& input, std::int64_t start,
                                                  std::optional<std::int64_t> limit,
                                                  DecoderMemory& memory);
std::unique_ptr<StreamBody> InflateBody(ByteSource& input, std::int64_t start,
                                        std::optional<std::int64_t> limit, DecoderMemory& memory);
std::unique_ptr<StreamBody> XzBody(ByteSource& input, std::int64_t start,
                                   std::optional<std::int64_t> limit, DecoderMemory& memory);
std::unique_ptr<StreamBody> Bzip2Body(ByteSource& input, std::int64_t start,
                                      std::optional<std::int64_t> limit, DecoderMemory& memory);
std::unique_ptr<StreamBody> ZstdBody(ByteSource& input, std::int64_t start,
                                     std::optional<std::int64_t> limit, DecoderMemory& memory);
std::unique_ptr<StreamBody> Lz4Body(ByteSource& input, std::int64_t start,
                                    std::optional<std::int64_t> limit, DecoderMemory& memory);

/// The settings of an LZMA1 coder, as a .lzma header and a ZIP entry's
/// LZMA properties give them: the properties byte ((pb * 5 + lp) * 9 + lc)
/// and the dictionary size.
struct LzmaProperties {
  std::uint8_t byte = 0;
  std::uint32_t dictionary = 0;
};

/// The memory a decoder of LZMA1 data with properties holds; nullopt for
/// settings liblzma does not take.
std::optional<std::int64_t> LzmaNeeds(const LzmaProperties& properties);

/// A .lzma stream whose header, which gives properties, starts at start.
std::unique_ptr<StreamBody> LzmaAloneBody(ByteSource& input, std::int64_t start,
                                          std::optional<std::int64_t> limit, DecoderMemory& memory,
                                          const LzmaProperties& properties);

/// Raw LZMA1 data from start: size decoded bytes, followed by an end
/// marker or not when endMarker; without a size, up to its end marker.
std::unique_ptr<StreamBody> Lzma1Body(ByteSource& input, std::int64_t start,
                                      std::optional<std::int64_t> limit, DecoderMemory& memory,
                                      const LzmaProperties& properties,
                                      std::optional<std::uint64_t> size, bool endMarker);

}  // namespace tolvane
