// What the engine asks of each codec of compressed data: where a stream of
// it may start, whether one does start there, and its decoded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "decoder_memory.h"
#include "signature.h"
#include "stream_end.h"

namespace tolvane {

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

}  // namespace tolvane
