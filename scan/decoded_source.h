// The decoded bytes of a stream as a source of positioned reads: forward
// only underneath, so a read ahead decodes and drops what lies between, and
// a read behind what is held decodes again from the stream's start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "byte_source.h"
#include "checked_file.h"
#include "unpacker.h"

namespace tolvane {

/// Gives independent readers of the same bytes, so that the walk, the
/// recognizers and each stream inside read without moving each other back.
class ByteOrigin {
 public:
  virtual ~ByteOrigin() = default;
  virtual std::int64_t Size() const = 0;
  virtual std::unique_ptr<ByteSource> NewReader() const = 0;
};

/// An open file, read with pread: its readers share it and cost nothing.
class FileOrigin final : public ByteOrigin {
 public:
  FileOrigin(const CheckedFile& file, std::int64_t size) : file_(file), size_(size) {}
  std::int64_t Size() const override { return size_; }
  std::unique_ptr<ByteSource> NewReader() const override;

 private:
  const CheckedFile& file_;
  const std::int64_t size_;
};

/// How a stream's decoding went, read to its end or to a cap.
struct StreamMeasure {
  /// Decoded bytes that are searched.
  std::int64_t size = 0;
  StreamEnd end = StreamEnd::Complete;
  /// One past its last byte in the bytes around it.
  std::int64_t inputEnd = 0;
};

/// Decodes stream (found in parent) once to its end, to the caps of limits
/// (given spent decoded bytes of the search so far, which grows by what
/// this decode gives) or until stop is set, calling tick before each piece
/// it decodes (some 32 KiB), where a user interface may run.
StreamMeasure MeasureStream(const FoundStream& stream, const ByteOrigin& parent,
                            const DeepLimits& limits, std::int64_t& spent,
                            const std::atomic<bool>& stop, const std::function<void()>& tick);

/// The decoded bytes of a measured stream.
class StreamOrigin final : public ByteOrigin {
 public:
  /// stream and parent outlive it.
  StreamOrigin(const FoundStream& stream, const ByteOrigin& parent, std::int64_t size,
               const std::atomic<bool>& stop)
      : stream_(stream), parent_(parent), size_(size), stop_(stop) {}
  std::int64_t Size() const override { return size_; }
  /// A reader that decodes the stream on its own. A read once stop is set
  /// gives no bytes.
  std::unique_ptr<ByteSource> NewReader() const override;

 private:
  const FoundStream& stream_;
  const ByteOrigin& parent_;
  const std::int64_t size_;
  const std::atomic<bool>& stop_;
};

}  // namespace tolvane
