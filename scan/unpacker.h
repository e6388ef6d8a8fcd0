// What the engine asks of each codec of compressed data: where a stream of
// it may start, whether one does start there, and its decoded bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_source.h"
#include "sound_recognizer.h"

namespace tolvane {

/// How a stream's decoding ended.
enum class StreamEnd {
  /// At its own end, its check value (where it has one) as the data says.
  Complete,
  /// Its bytes ran out before its end.
  Truncated,
  /// Its data could not be decoded further.
  Damaged,
  /// Decoded to its end, where its check value (or length) differs.
  CheckMismatch,
  /// Its output reached a cap before its end: what came before is searched.
  Capped,
  /// Its decoder would need more memory than a decoder may have: not read.
  MemoryCapped,
  /// Encrypted: listed, never read.
  Encrypted,
  /// A method of its container that no decoder here reads: listed, not read.
  Unsupported,
  /// The search was stopped inside it.
  Stopped
};

/// "ok", "truncated", "damaged", "bad check value", "expansion capped",
/// "memory capped", "encrypted",
/// "unsupported method", "stopped".
const char* StreamEndName(StreamEnd end);

/// Decodes one stream forward, from its start.
class StreamDecoder {
 public:
  virtual ~StreamDecoder() = default;
  /// Up to count decoded bytes into out, the next ones of the stream; 0 only
  /// at its end, where Ending() tells how it ended. Raises IoError only when
  /// reading the input fails, never for what the bytes say.
  virtual std::size_t Read(std::uint8_t* out, std::size_t count) = 0;
  /// How the stream ended, once Read() has returned 0.
  virtual StreamEnd Ending() const = 0;
  /// One past the last input byte read so far (at the end: the stream's
  /// end, trailer included), in the positions of its input.
  virtual std::int64_t InputEnd() const = 0;
};

/// The memory the decoders of one search may hold at once. Each decoder
/// takes its share when it is made and gives it back when it goes; one
/// that finds too little left ends at once as StreamEnd::MemoryCapped, so
/// that streams inside streams inside streams stay within the bound.
class DecoderMemory {
 public:
  explicit DecoderMemory(std::int64_t bytes) : left_(bytes) {}
  DecoderMemory(const DecoderMemory&) = delete;
  DecoderMemory& operator=(const DecoderMemory&) = delete;

  /// A share of bytes, held until it is destroyed; empty (false) when
  /// fewer are left.
  class Share {
   public:
    Share(DecoderMemory& memory, std::int64_t bytes) noexcept
        : memory_(memory), bytes_(memory.Take(bytes)) {}
    ~Share() { memory_.left_ += bytes_; }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    explicit operator bool() const noexcept { return bytes_ > 0; }

   private:
    DecoderMemory& memory_;
    const std::int64_t bytes_;
  };

 private:
  /// bytes, taken from what is left when that many are; else 0.
  std::int64_t Take(std::int64_t bytes) noexcept {
    std::int64_t left = left_.load();
    while (bytes <= left) {
      if (left_.compare_exchange_weak(left, left - bytes)) return bytes;
    }
    return 0;
  }

  /// Taken by a walk and by the thread that reads ahead for it at once.
  std::atomic<std::int64_t> left_;
};

/// A stream an unpacker found: what it is, and fresh decoders of it.
class FoundStream {
 public:
  virtual ~FoundStream() = default;
  /// Where its first byte lies in the bytes it was found in.
  virtual std::int64_t Offset() const = 0;
  /// "zip", "gzip", "zlib", ...
  virtual std::string Codec() const = 0;
  /// The name its container gives its decoded bytes (a ZIP member's).
  virtual std::optional<std::string> Member() const { return std::nullopt; }
  /// Why it is listed but not decoded (Encrypted, Unsupported); nullopt
  /// when it can be decoded.
  virtual std::optional<StreamEnd> Refused() const { return std::nullopt; }
  /// A decoder from the stream's start, reading input (the bytes it was
  /// found in, at the same positions). input outlives the decoder.
  virtual std::unique_ptr<StreamDecoder> Open(ByteSource& input) const = 0;
};

class Unpacker {
 public:
  virtual ~Unpacker() = default;
  /// The ways a stream of this codec can start.
  virtual std::vector<Signature> Signatures() const = 0;
  /// Whether a stream starts at offset in source (where one of Signatures()
  /// matched): its header makes sense and a bounded trial decode (the first
  /// 64 KiB of output, or the whole stream if shorter) meets no error. Work
  /// and memory are bounded whatever the bytes claim. Raises IoError only
  /// when a read fails. The decoders of the stream found (the trial's
  /// among them) take their memory from memory, which outlives the stream.
  virtual std::unique_ptr<FoundStream> Find(ByteSource& source, std::int64_t offset,
                                            DecoderMemory& memory) const = 0;

  /// As SoundRecognizer::MayStart: a quick look at the bytes where one of
  /// Signatures() matched, on any thread, false only where Find() would
  /// give null there. Every candidate passes by default.
  virtual bool MayStart(std::span<const std::uint8_t> bytes) const {
    (void)bytes;
    return true;
  }
};

using Unpackers = std::vector<std::unique_ptr<Unpacker>>;

/// Bounds on what decoding may cost, whatever the data claims.
struct DeepLimits {
  /// Streams inside streams: 1 decodes the file's own streams only.
  int depth = 8;
  /// Decoded bytes of one stream.
  std::int64_t streamOutput = std::int64_t{4} << 30;
  /// A stream's output may exceed its input read so far this many times
  /// over only within the first ratioFloor bytes.
  std::int64_t ratio = 1100;
  std::int64_t ratioFloor = std::int64_t{64} << 20;
  /// Decoded bytes of all streams of one search.
  std::int64_t total = std::int64_t{64} << 30;
  /// What the decoders of one search may hold at once; with the engine's
  /// buffers (a few hundred KiB a level) a search stays within 64 MiB.
  std::int64_t decoderMemory = std::int64_t{40} << 20;
};

/// What a deep search decodes and how far.
struct DeepSearch {
  const Unpackers& unpackers;
  DeepLimits limits;
};

}  // namespace tolvane
