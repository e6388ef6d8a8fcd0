/*
 * Makes a stream that decodes only forward readable at any position, and finds out beforehand how
 * many bytes it gives. MeasureStream decodes once under the caps and only counts; a StreamOrigin
 * made with a size then hands out readers that each decode again on their own. Readers nest: a
 * DecodedReader takes its input from a reader of the parent, which may be a DecodedReader too.
 * Streams, files and the stop flag are held by reference and must outlive the readers.
 */
#include "decoded_source.h"

#include <algorithm>
#include <cstring>

#include "errors.h"

namespace tolvane {
namespace {

/// How much a decode brings at once, and how much a reader holds of it.
constexpr std::size_t kDecodeBlock = 32 * 1024;

class FileReader final : public ByteSource {
 public:
  FileReader(const CheckedFile& file, std::int64_t size) : file_(file), size_(size) {}
  std::int64_t Size() const override { return size_; }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    if (count == 0 || pos < 0 || pos >= size_) return 0;
    // Cut to the size given at construction, so bytes the file gains later are not served: with
    // size_ 100, 32 bytes asked for at 90 become 10.
    return file_.ReadSomeAt(out,
                            static_cast<std::size_t>(std::min<std::int64_t>(
                                static_cast<std::int64_t>(count), size_ - pos)),
                            pos);
  }

 private:
  const CheckedFile& file_;
  const std::int64_t size_;
};

// Holds one decoded block as a window over the output. While decoder_ is set, the next byte it
// gives belongs at heldStart_ + held_, so restarting and decoding must keep the three in step.
class DecodedReader final : public ByteSource {
 public:
  DecodedReader(const FoundStream& stream, std::unique_ptr<ByteSource> input, std::int64_t size,
                const std::atomic<bool>& stop)
      : stream_(stream), input_(std::move(input)), size_(size), stop_(stop) {}

  std::int64_t Size() const override { return size_; }

  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    if (count == 0 || pos < 0 || pos >= size_) return 0;
    count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - pos));
    auto* const to = static_cast<std::uint8_t*>(out);
    std::size_t copied = 0;
    while (copied < count) {
      const std::int64_t at = pos + static_cast<std::int64_t>(copied);
      const std::int64_t heldEnd = heldStart_ + static_cast<std::int64_t>(held_);
      if (at >= heldStart_ && at < heldEnd) {
        const std::size_t part = std::min(count - copied, static_cast<std::size_t>(heldEnd - at));
        std::memcpy(to + copied, Held() + (at - heldStart_), part);
        copied += part;
        continue;
      }
      // With 65536 to 98304 held, a read at 40000 starts over at 0, passes the first block and
      // copies from the second at index 40000 - 32768 = 7232, if both come full.
      if (at < heldStart_ || !decoder_) {
        decoder_.reset();  // its memory first, for the decoder after it
        decoder_ = stream_.Open(*input_);
        heldStart_ = 0;
        held_ = 0;
        continue;
      }
      // Asked only before a decode, so what was copied so far is still returned, as a short count.
      if (stop_) break;
      heldStart_ = heldEnd;
      held_ = 0;  // a failed read leaves no stale bytes behind
      held_ = decoder_->Read(Held(), kDecodeBlock);
      // The bytes exist, but not within the search's memory for decoders:
      // what is read from them cannot go on.
      if (held_ == 0 && decoder_->Ending() == StreamEnd::MemoryCapped) throw OutOfMemoryError();
      // The stream gives less than it did when measured only if the bytes
      // under it changed since.
      if (held_ == 0) break;
    }
    return copied;
  }

 private:
  std::uint8_t* Held() { return block_.data(); }

  const FoundStream& stream_;
  // Declared before decoder_, which reads from it and so has to be destroyed first.
  const std::unique_ptr<ByteSource> input_;
  const std::int64_t size_;
  const std::atomic<bool>& stop_;
  std::unique_ptr<StreamDecoder> decoder_;
  std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(kDecodeBlock);
  /// The decoded position of block_[0], and how many bytes it holds.
  std::int64_t heldStart_ = 0;
  std::size_t held_ = 0;
};

}  // namespace

const char* StreamEndName(StreamEnd end) {
  switch (end) {
    case StreamEnd::Complete:
      return "ok";
    case StreamEnd::Truncated:
      return "truncated";
    case StreamEnd::Damaged:
      return "damaged";
    case StreamEnd::CheckMismatch:
      return "bad check value";
    case StreamEnd::Capped:
      return "expansion capped";
    case StreamEnd::MemoryCapped:
      return "memory capped";
    case StreamEnd::Encrypted:
      return "encrypted";
    case StreamEnd::Unsupported:
      return "unsupported method";
    case StreamEnd::Stopped:
      return "stopped";
  }
  return "";
}

std::unique_ptr<ByteSource> FileOrigin::NewReader() const {
  return std::make_unique<FileReader>(file_, size_);
}

std::unique_ptr<ByteSource> StreamOrigin::NewReader() const {
  // The parent's reader is new as well, so no position is shared; the decoder is opened only at
  // the first read that gets past the range check.
  return std::make_unique<DecodedReader>(stream_, parent_.NewReader(), size_, stop_);
}

namespace {

/// Reads decoder to its end or cap into measure.
void Measure(StreamDecoder& decoder, const FoundStream& stream, const DeepLimits& limits,
             std::int64_t left, std::vector<std::uint8_t>& block, std::int64_t& spent,
             const std::atomic<bool>& stop, const std::function<void()>& tick,
             StreamMeasure& measure) {
  while (true) {
    tick();
    // Comes after tick(), so that a stop set in there is seen before another piece is decoded.
    if (stop) {
      measure.end = StreamEnd::Stopped;
      break;
    }
    const std::int64_t read = decoder.InputEnd() - stream.Offset();
    // The ratio's cap grows with the input consumed: at ratio 100 and floor 1000, 50 bytes read
    // allow 5000. The division keeps the product from overflowing: with total 1000 and ratio 10,
    // 101 bytes read give 1000, not 1010.
    const std::int64_t cap = std::min(
        {limits.streamOutput, left,
         std::max(limits.ratioFloor,
                  read > limits.total / limits.ratio ? limits.total : read * limits.ratio)});
    if (measure.size >= cap) {
      measure.end = StreamEnd::Capped;
      break;
    }
    // The count is above zero here, so a result of 0 means the stream ended and not that nothing
    // was asked for.
    const std::size_t got = decoder.Read(
        block.data(), static_cast<std::size_t>(std::min<std::int64_t>(
                          static_cast<std::int64_t>(block.size()), cap - measure.size)));
    if (got == 0) {
      measure.end = decoder.Ending();
      break;
    }
    measure.size += static_cast<std::int64_t>(got);
    spent += static_cast<std::int64_t>(got);
  }
}

}  // namespace

StreamMeasure MeasureStream(const FoundStream& stream, const ByteOrigin& parent,
                            const DeepLimits& limits, std::int64_t& spent,
                            const std::atomic<bool>& stop, const std::function<void()>& tick) {
  const std::unique_ptr<ByteSource> input = parent.NewReader();
  const std::unique_ptr<StreamDecoder> decoder = stream.Open(*input);
  std::vector<std::uint8_t> block(kDecodeBlock);
  StreamMeasure measure;
  // Taken once before the loop, because spent grows along with measure.size and a fresh difference
  // would count each piece twice. With total 100 and spent 40, this stream may give 60.
  const std::int64_t left = limits.total - spent;
  try {
    Measure(*decoder, stream, limits, left, block, spent, stop, tick, measure);
  } catch (const OutOfMemoryError&) {
    // A decoder of the streams around it found the memory taken.
    measure.end = StreamEnd::MemoryCapped;
  }
  measure.inputEnd = decoder->InputEnd();
  return measure;
}

}  // namespace tolvane
