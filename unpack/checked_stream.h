// A stream's decoder: its body's bytes, summed as they pass, and at the
// body's end the trailer that must agree with the sum.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "plugin/unpacker.h"
#include "stream_body.h"

namespace tolvane {

/// The sum a container keeps of a stream's decoded bytes.
enum class CheckSum { Crc32, Adler32 };

/// What a trailer says of the decoded bytes, read where the body ended.
struct Trailer {
  /// Whether the trailer was there whole.
  bool whole = false;
  std::uint32_t sum = 0;
  /// The decoded length it gives (mod 2^32), when it gives one.
  std::optional<std::uint32_t> size;
  /// One past its last byte.
  std::int64_t end = 0;
};

/// Reads the trailer that follows a body ending at bodyEnd.
using TrailerReader = std::function<Trailer(ByteSource& input, std::int64_t bodyEnd)>;

class CheckedStream final : public StreamDecoder {
 public:
  CheckedStream(ByteSource& input, std::unique_ptr<StreamBody> body, CheckSum sum,
                TrailerReader trailer);

  std::size_t Read(std::uint8_t* out, std::size_t count) override;
  StreamEnd Ending() const override { return ending_; }
  std::int64_t InputEnd() const override { return end_ ? *end_ : body_->InputEnd(); }

 private:
  /// Checks the trailer once the body is through.
  void Finish();

  ByteSource& input_;
  const std::unique_ptr<StreamBody> body_;
  const CheckSum sumKind_;
  const TrailerReader trailer_;
  std::uint32_t sum_;
  std::uint64_t size_ = 0;
  StreamEnd ending_ = StreamEnd::Complete;
  /// The end of the trailer, once read.
  std::optional<std::int64_t> end_;
};

/// A stream whose codec checks its own bytes (xz, bzip2, zstd): its body
/// alone.
class BodyStream final : public StreamDecoder {
 public:
  explicit BodyStream(std::unique_ptr<StreamBody> body) : body_(std::move(body)) {}
  std::size_t Read(std::uint8_t* out, std::size_t count) override {
    return body_->Read(out, count);
  }
  StreamEnd Ending() const override { return body_->Ending(); }
  std::int64_t InputEnd() const override { return body_->InputEnd(); }

 private:
  const std::unique_ptr<StreamBody> body_;
};

/// A trailer of a 32-bit sum and then, when sized, a 32-bit length, both
/// in byteOrder ('L' little-endian, 'B' big-endian).
TrailerReader FixedTrailer(char byteOrder, bool sized);

}  // namespace tolvane
