// The decoded bytes of one stream while a deep search walks them, decoded
// once: what a recognizer reads ahead of the walk (a find's last bytes, to
// know whether the stream holds all of it) is held until the walk comes by,
// not decoded a second time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "decoded_source.h"
#include "plugin/deep_search.h"
#include "plugin/unpacker.h"

namespace tolvane {

/// How a stream's decoding went, read to its end or to a cap.
struct StreamMeasure {
  /// Decoded bytes that are searched.
  std::int64_t size = 0;
  StreamEnd end = StreamEnd::Complete;
  /// One past its last byte in the bytes around it.
  std::int64_t inputEnd = 0;
};

/// A stream's bytes as a walk searches them. One decoder, ended at the caps
/// of the search's limits, serves the walk's reads (forward, on the walk's
/// reading thread) and every other read (on the caller's). What it decodes
/// ahead of the walk for the others is held, up to kHeld bytes ahead of the
/// walk and within the search's memory for decoders, until the walk reads
/// it. Reads behind what is held, or further ahead, go to a second decoder
/// of the same stream, capped alike. The size is known once either decoder
/// meets the end. Safe to use from the walk's two threads at once.
class DecodedStream final : public ByteOrigin {
 public:
  static constexpr std::int64_t kHeld = std::int64_t{16} << 20;

  /// stream was found in parent's bytes, which its decoder reads through
  /// input: the walk's own reads there (its window first), which nothing
  /// else reads meanwhile; the second decoder reads a reader of its own.
  /// These, spent (the decoded bytes of the search so far, which this
  /// stream's add to), memory and stop outlive it. tick runs before each
  /// piece decoded for a read other than the walk's, where a user
  /// interface may run. A read once stop is set gives no bytes.
  DecodedStream(const FoundStream& stream, const ByteOrigin& parent, ByteSource& input,
                const DeepLimits& limits, std::atomic<std::int64_t>& spent, DecoderMemory& memory,
                const std::atomic<bool>& stop, std::function<void()> tick);
  ~DecodedStream() override;
  DecodedStream(const DecodedStream&) = delete;
  DecodedStream& operator=(const DecodedStream&) = delete;

  /// Decodes to the end when no decoder has met it yet.
  std::int64_t Size() const override;
  /// Decodes no further than limit (where it can hold the bytes) to say.
  std::int64_t SizeUpTo(std::int64_t limit) const override;
  /// Reads anywhere. Raises OutOfMemoryError when the second decoder finds
  /// no memory for itself.
  std::unique_ptr<ByteSource> NewReader() const override;
  /// Reads forward only; what is held behind its reads is let go.
  std::unique_ptr<ByteSource> NewWalkReader() const override;

  /// How far its decoder has read the bytes it was found in: safe to ask
  /// from any thread at any time.
  std::int64_t InputRead() const;

  /// Decodes what the walk left (it may end or jump early) and tells how
  /// the stream went.
  StreamMeasure Finish();

 private:
  class Reader;
  struct Decoders;
  const std::unique_ptr<Decoders> decode_;
};

}  // namespace tolvane
