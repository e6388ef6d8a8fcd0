// The decoded bytes of one stream while a deep search walks them, decoded
// once, front to back, by one decoder: what a reader asks for ahead of the
// walk (a find's last bytes, to know whether the stream holds all of it)
// is kept until the walk and the others have read it, in memory up to the
// search's hold and beyond it in a spill file, never decoded a second time.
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

/// A stream's bytes as a walk searches them. Its one decoder, ended at the
/// caps of the search's limits, serves every reader: the walk's (on the
/// walk's reading thread) and the recognizers' and sinks' (on the
/// caller's). The newest decoded bytes are held in memory, up to the
/// limits' hold and within held, the memory of the search's streams for
/// them (its newest piece always); older ones
/// that a reader may still ask for (at or after what LetGo() was told) go
/// to a spill file in the temporary directory, whose failure (a full disk)
/// ends the stream as StreamEnd::SpillFailed with every byte before it
/// readable. Safe to use from the walk's two threads at once.
class DecodedStream final : public ByteOrigin {
 public:
  /// stream was found in parent's bytes, which its decoder reads through
  /// input: the walk's own reads there (its window first), which nothing
  /// else reads meanwhile. These, spent (the decoded bytes of the search so
  /// far, which this stream's add to), held and stop outlive it. tick
  /// runs before each piece decoded on the thread that made it, where a
  /// user interface may run. A read once stop is set gives no bytes.
  DecodedStream(const FoundStream& stream, ByteSource& input, const DeepLimits& limits,
                std::atomic<std::int64_t>& spent, DecoderMemory& held,
                const std::atomic<bool>& stop, std::function<void()> tick);
  ~DecodedStream() override;
  DecodedStream(const DecodedStream&) = delete;
  DecodedStream& operator=(const DecodedStream&) = delete;

  /// Decodes to the end when it has not met it yet.
  std::int64_t Size() const override;
  /// Decodes no further than limit to say.
  std::int64_t SizeUpTo(std::int64_t limit) const override;
  /// Reads anywhere at or after what LetGo() was told. A read of bytes let
  /// go that are no longer kept is a fault of the caller's
  /// (std::logic_error).
  std::unique_ptr<ByteSource> NewReader() const override;
  /// No reader asks for the bytes before pos again: they are dropped
  /// instead of kept.
  void LetGo(std::int64_t pos) const override;

  /// How far its decoder has read the bytes it was found in: safe to ask
  /// from any thread at any time.
  std::int64_t InputRead() const;

  /// Decodes what the walk left (it may end or jump early), keeping none
  /// of it, and tells how the stream went.
  StreamMeasure Finish();

 private:
  class Reader;
  struct Decoding;
  const std::unique_ptr<Decoding> decode_;
};

}  // namespace tolvane
