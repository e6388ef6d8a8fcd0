/*
 * Serves positioned reads from an open file or from a stream that can only be decoded forward. The
 * file reader passes each read on, cut to the size it was given. The decoding reader holds one
 * decoded piece and moves it forward until it covers the position asked for, opening a new decoder
 * when that position lies behind. Each reader of a stream has its own decoder and its own input
 * reader, so readers do not disturb each other.
 */
#include "decoded_source.h"

#include <cstring>
#include <limits>
#include <vector>

#include "base/errors.h"

namespace tolvane {
namespace {

// The largest value, so that the smaller of it and a limit is the limit: ByteOrigin::SizeUpTo()
// then answers with the limit itself.
constexpr std::int64_t kUnknownSize = std::numeric_limits<std::int64_t>::max();

class FileReader final : public ByteSource {
 public:
  FileReader(const CheckedFile& file, std::int64_t size) : file_(file), size_(size) {}
  std::int64_t Size() const override { return size_; }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    if (count == 0 || pos < 0 || pos >= size_) return 0;
    return file_.ReadSomeAt(out,
                            static_cast<std::size_t>(std::min<std::int64_t>(
                                static_cast<std::int64_t>(count), size_ - pos)),
                            pos);
  }

 private:
  const CheckedFile& file_;
  const std::int64_t size_;
};

class DecodedReader final : public ByteSource {
 public:
  DecodedReader(DecoderOpener open, std::unique_ptr<ByteSource> input,
                const std::atomic<bool>& stop, std::function<void()> tick)
      : open_(std::move(open)), input_(std::move(input)), stop_(stop), tick_(std::move(tick)) {}

  std::int64_t Size() const override { return kUnknownSize; }

  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    if (count == 0 || pos < 0) return 0;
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
      // Also taken by the first read, when no decoder exists yet. Going back restarts at position
      // 0, and the loop then decodes forward again up to the position asked for.
      if (at < heldStart_ || !decoder_) {
        decoder_.reset();  // its memory first, for the decoder after it
        decoder_ = open_(*input_);
        heldStart_ = 0;
        held_ = 0;
        continue;
      }
      // Runs before the stop test, so a stop that tick sets takes effect before another piece is
      // decoded.
      if (tick_) tick_();
      if (stop_) break;
      // The piece just held is dropped even if nothing was copied from it. A first read at 70000
      // passes two full pieces of 32768 this way, then copies from offset 4464 of the third, which
      // starts at 65536.
      heldStart_ = heldEnd;
      held_ = 0;  // a failed read leaves no stale bytes behind
      held_ = decoder_->Read(Held(), kDecodePiece);
      // The bytes exist, but not within the search's memory for decoders:
      // what is read from them cannot go on.
      if (held_ == 0 && decoder_->Ending() == StreamEnd::MemoryCapped) throw OutOfMemoryError();
      if (held_ == 0) break;
    }
    return copied;
  }

 private:
  std::uint8_t* Held() { return block_.data(); }

  const DecoderOpener open_;
  const std::unique_ptr<ByteSource> input_;
  const std::atomic<bool>& stop_;
  const std::function<void()> tick_;
  // Declared after input_ and so destroyed before it, as the decoder was opened on that input.
  std::unique_ptr<StreamDecoder> decoder_;
  std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(kDecodePiece);
  /// The decoded position of block_[0], and how many bytes it holds.
  std::int64_t heldStart_ = 0;
  std::size_t held_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> FileOrigin::NewReader() const {
  return std::make_unique<FileReader>(file_, size_);
}

std::unique_ptr<ByteSource> NewDecodedReader(DecoderOpener open, std::unique_ptr<ByteSource> input,
                                             const std::atomic<bool>& stop,
                                             std::function<void()> tick) {
  return std::make_unique<DecodedReader>(std::move(open), std::move(input), stop, std::move(tick));
}

std::int64_t StreamOrigin::Size() const { return kUnknownSize; }

std::unique_ptr<ByteSource> StreamOrigin::NewReader() const {
  // Captures the stream itself rather than this origin, so a reader needs the stream, the parent's
  // bytes and the stop flag to stay alive, but not the StreamOrigin that made it.
  return NewDecodedReader([&stream = stream_](ByteSource& input) { return stream.Open(input); },
                          parent_.NewReader(), stop_);
}

}  // namespace tolvane
