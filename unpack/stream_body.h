// The body of a stream: its decoded bytes, from compressed data or stored
// as they are, read from a ByteSource at ascending positions.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "scan/byte_source.h"
#include "scan/unpacker.h"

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

/// Raw deflate data (RFC 1951) from start, read no further than limit when
/// one is given.
class InflateBody final : public StreamBody {
 public:
  InflateBody(ByteSource& input, std::int64_t start, std::optional<std::int64_t> limit);
  ~InflateBody() override;
  InflateBody(const InflateBody&) = delete;
  InflateBody& operator=(const InflateBody&) = delete;

  std::size_t Read(std::uint8_t* out, std::size_t count) override;
  StreamEnd Ending() const override { return ending_; }
  std::int64_t InputEnd() const override {
    return next_ - static_cast<std::int64_t>(stream_.avail_in);
  }

 private:
  static constexpr std::size_t kInput = 64 * 1024;

  ByteSource& input_;
  const std::optional<std::int64_t> limit_;
  std::int64_t next_;  // where the next input read starts
  z_stream stream_{};
  std::unique_ptr<std::uint8_t[]> in_ = std::make_unique<std::uint8_t[]>(kInput);
  /// Complete once the stream's end is met; else the reason it ended.
  StreamEnd ending_ = StreamEnd::Complete;
  bool done_ = false;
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

}  // namespace tolvane
