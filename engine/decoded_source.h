// The decoded bytes of a stream as a source of positioned reads: forward
// only underneath, so a read ahead decodes and drops what lies between, and
// a read behind what is held decodes again from the stream's start.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/byte_source.h"
#include "io/checked_file.h"
#include "plugin/unpacker.h"

namespace tolvane {

/// Gives independent readers of the same bytes, so that the walk, the
/// recognizers and each stream inside read without moving each other back.
class ByteOrigin {
 public:
  virtual ~ByteOrigin() = default;
  virtual std::int64_t Size() const = 0;
  /// As ByteSource::SizeUpTo.
  virtual std::int64_t SizeUpTo(std::int64_t limit) const { return std::min(Size(), limit); }
  virtual std::unique_ptr<ByteSource> NewReader() const = 0;
  /// No reader asks for the bytes before pos again (the walk has passed
  /// them): bytes that cost something to keep may be dropped.
  virtual void LetGo(std::int64_t pos) const { (void)pos; }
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

/// How much a decoded reader decodes at once, and holds of it.
inline constexpr std::size_t kDecodePiece = 32 * 1024;

/// Opens a decoder of a stream's bytes from the start, reading input.
using DecoderOpener = std::function<std::unique_ptr<StreamDecoder>(ByteSource& input)>;

/// A reader of the bytes that the decoders open gives decode from input.
/// Its size is not known before its bytes are read: reads come up short at
/// their end. A read once stop is set gives no bytes; tick, when given,
/// runs before each piece it decodes, where a user interface may run. A
/// read raises OutOfMemoryError when a decoder finds no memory for itself.
std::unique_ptr<ByteSource> NewDecodedReader(DecoderOpener open, std::unique_ptr<ByteSource> input,
                                             const std::atomic<bool>& stop,
                                             std::function<void()> tick = {});

/// The decoded bytes of a stream, found again to be read.
class StreamOrigin final : public ByteOrigin {
 public:
  /// stream, parent and stop outlive it.
  StreamOrigin(const FoundStream& stream, const ByteOrigin& parent, const std::atomic<bool>& stop)
      : stream_(stream), parent_(parent), stop_(stop) {}
  /// Not known before the bytes are read.
  std::int64_t Size() const override;
  /// A reader that decodes the stream on its own.
  std::unique_ptr<ByteSource> NewReader() const override;

 private:
  const FoundStream& stream_;
  const ByteOrigin& parent_;
  const std::atomic<bool>& stop_;
};

}  // namespace tolvane
