#include "decoded_stream.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "base/errors.h"

namespace tolvane {
namespace {

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
/// What is held is held in pieces of this size.
constexpr std::size_t kPiece = 256 * 1024;

/// A decoder that ends at the caps of a search's limits, or at a stop. It
/// asks the decoder it wraps for pieces on a fixed grid of output positions
/// (kDecodePiece apart) whatever it is asked for: two of them over the same
/// stream then see the same input read at each step and end at the same cap.
class CappedDecoder final : public StreamDecoder {
 public:
  /// totalReach tells, each time it is asked, how far the search's total
  /// lets the stream reach now; atEnd runs once, when it has met its end.
  CappedDecoder(std::unique_ptr<StreamDecoder> decoder, std::int64_t offset,
                const DeepLimits& limits, std::function<std::int64_t()> totalReach,
                const std::atomic<bool>& stop, std::function<void(const CappedDecoder&)> atEnd)
      : decoder_(std::move(decoder)),
        offset_(offset),
        limits_(limits),
        totalReach_(std::move(totalReach)),
        stop_(stop),
        atEnd_(std::move(atEnd)) {}

  /// Fewer than count only at its end.
  std::size_t Read(std::uint8_t* out, std::size_t count) override {
    std::size_t got = 0;
    while (got < count && !end_) {
      const std::int64_t cap = Cap();
      if (stop_) {
        End(StreamEnd::Stopped);
      } else if (decoded_ >= cap) {
        End(StreamEnd::Capped);
      } else {
        const auto piece = static_cast<std::size_t>(
            std::min({static_cast<std::int64_t>(count - got),
                      static_cast<std::int64_t>(kDecodePiece) -
                          decoded_ % static_cast<std::int64_t>(kDecodePiece),
                      cap - decoded_}));
        const std::size_t part = decoder_->Read(out + got, piece);
        if (part == 0) End(decoder_->Ending());
        got += part;
        decoded_ += static_cast<std::int64_t>(part);
      }
    }
    return got;
  }

  StreamEnd Ending() const override { return end_.value_or(StreamEnd::Complete); }
  std::int64_t InputEnd() const override { return decoder_->InputEnd(); }
  bool Ended() const { return end_.has_value(); }
  std::int64_t Decoded() const { return decoded_; }

 private:
  std::int64_t Cap() const {
    const std::int64_t read = decoder_->InputEnd() - offset_;
    const std::int64_t byRatio =
        read > limits_.total / limits_.ratio ? limits_.total : read * limits_.ratio;
    return std::min({limits_.streamOutput, totalReach_(), std::max(limits_.ratioFloor, byRatio)});
  }

  void End(StreamEnd end) {
    end_ = end;
    atEnd_(*this);
  }

  const std::unique_ptr<StreamDecoder> decoder_;
  const std::int64_t offset_;
  const DeepLimits& limits_;
  const std::function<std::int64_t()> totalReach_;
  const std::atomic<bool>& stop_;
  const std::function<void(const CappedDecoder&)> atEnd_;
  std::int64_t decoded_ = 0;
  std::optional<StreamEnd> end_;
};

}  // namespace

struct DecodedStream::Decoders {
  Decoders(const FoundStream& stream, const ByteOrigin& parent, ByteSource& input,
         const DeepLimits& limits, std::atomic<std::int64_t>& spent, DecoderMemory& memory,
         const std::atomic<bool>& stop, std::function<void()> tick)
      : stream(stream),
        parent(parent),
        limits(limits),
        spent(spent),
        memory(memory),
        stop(stop),
        tick(std::move(tick)),
        walkDecoder(Capped(input, [this](const CappedDecoder& decoder) { NoteEnd(decoder); })) {}

  std::unique_ptr<CappedDecoder> Capped(ByteSource& from,
                                        std::function<void(const CappedDecoder&)> atEnd) const {
    return std::make_unique<CappedDecoder>(
        stream.Open(from), stream.Offset(), limits, [this] { return TotalReach(); }, stop,
        std::move(atEnd));
  }

  /// How far the search's total lets this stream reach: what it has decoded,
  /// plus what every stream of the search together has left, read afresh at
  /// each step (streams inside it spend from the same total meanwhile). Both
  /// of its decoders ask under the mutex, and see the same reach.
  std::int64_t TotalReach() const {
    const std::int64_t decoded = walkDecoder ? walkDecoder->Decoded() : 0;
    return decoded + limits.total - spent.load();
  }

  void NoteEnd(const CappedDecoder& decoder) {
    if (!ended) ended = StreamMeasure{decoder.Decoded(), decoder.Ending(), decoder.InputEnd()};
  }

  /// Runs tick where the stream was made: the caller's thread, not the
  /// walk's reading thread nor that of a walk inside.
  void Tick() const {
    if (tick && std::this_thread::get_id() == owner) tick();
  }

  std::int64_t HeldStart() const { return walkDecoder->Decoded() - heldBytes; }

  /// Copies what the held pieces have of [at, at + count); at is held.
  std::size_t CopyHeld(std::int64_t at, std::uint8_t* out, std::size_t count) const {
    std::int64_t start = HeldStart();
    for (const auto& piece : held) {
      const std::int64_t end = start + static_cast<std::int64_t>(piece->size);
      if (at < end) {
        const auto part = std::min(count, static_cast<std::size_t>(end - at));
        std::memcpy(out, piece->bytes.get() + (at - start), part);
        return part;
      }
      start = end;
    }
    return 0;
  }

  /// Lets go of the held pieces that end at or before pos.
  void LetGo(std::int64_t pos) {
    while (!held.empty() && HeldStart() + static_cast<std::int64_t>(held.front()->size) <= pos) {
      heldBytes -= static_cast<std::int64_t>(held.front()->size);
      held.pop_front();
    }
  }

  std::size_t DecodeNext(std::uint8_t* out, std::size_t count) {
    const std::size_t got = walkDecoder->Read(out, count);
    spent += static_cast<std::int64_t>(got);
    inputRead.store(walkDecoder->InputEnd(), std::memory_order_relaxed);
    return got;
  }

  /// Decodes the next piece and holds it: for the walk, which lets go of
  /// it once it has read it, always; for others, within kHeld bytes ahead
  /// of the walk and the search's memory. Returns whether it held bytes.
  bool Hold(bool walk) {
    if (!walk && walkDecoder->Decoded() + static_cast<std::int64_t>(kPiece) - walked > kHeld) {
      return false;
    }
    auto piece = std::make_unique<Piece>(memory);
    if (!walk && !piece->share) return false;
    if (!walk) Tick();
    piece->size = DecodeNext(piece->bytes.get(), kPiece);
    if (piece->size == 0) return false;
    heldBytes += static_cast<std::int64_t>(piece->size);
    held.push_back(std::move(piece));
    return true;
  }

  /// A reader of the stream decoded again from its start, for reads behind
  /// what is held or beyond it: made when first needed.
  ByteSource& Rereader() {
    if (!rereader) {
      rereader = NewDecodedReader(
          [this](ByteSource& from) {
            // Out of memory it has not met the stream's end, only its own.
            return Capped(from, [this](const CappedDecoder& decoder) {
              if (decoder.Ending() != StreamEnd::MemoryCapped) NoteEnd(decoder);
            });
          },
          parent.NewReader(), stop, [this] { Tick(); });
    }
    return *rereader;
  }

  std::size_t Read(std::int64_t pos, std::uint8_t* out, std::size_t count, bool walk) {
    const std::lock_guard lock(mutex);
    std::size_t copied = 0;
    while (copied < count) {
      const std::int64_t at = pos + static_cast<std::int64_t>(copied);
      const std::size_t rest = count - copied;
      if (walk) LetGo(at);
      if (at >= HeldStart() && at < walkDecoder->Decoded()) {
        copied += CopyHeld(at, out + copied, rest);
        continue;
      }
      if (at >= walkDecoder->Decoded()) {
        if (walkDecoder->Ended()) break;
        // The walk's usual read: straight from the decoder, held nowhere.
        if (walk && held.empty() && at == walkDecoder->Decoded()) {
          copied += DecodeNext(out + copied, rest);
          break;
        }
        if (Hold(walk)) continue;
        if (walkDecoder->Ended()) break;
      }
      // Behind what is held, or further ahead than it may reach.
      copied += Rereader().ReadAt(at, out + copied, rest);
      break;
    }
    if (walk) {
      walked = pos + static_cast<std::int64_t>(copied);
      LetGo(walked);
    }
    return copied;
  }

  std::int64_t SizeUpTo(std::int64_t limit) {
    const std::lock_guard lock(mutex);
    while (walkDecoder->Decoded() < limit && !walkDecoder->Ended() && Hold(false)) {
    }
    if (std::max(walkDecoder->Decoded(), reached) >= limit) return limit;
    if (!ended) {
      // The rereader goes on from where it is: asked nearer again,
      // it would decode again from the stream's start.
      std::uint8_t last = 0;
      if (Rereader().ReadAt(limit - 1, &last, 1) == 1) {
        reached = limit;
        return limit;
      }
    }
    // Only a stop leaves the end unmet.
    return std::min(ended ? ended->size : walkDecoder->Decoded(), limit);
  }

  StreamMeasure Finish() {
    const std::lock_guard lock(mutex);
    LetGo(kNoLimit);
    const auto scratch = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    try {
      while (!ended) {
        Tick();
        DecodeNext(scratch.get(), kPiece);
      }
    } catch (const OutOfMemoryError&) {
      // Its input is a stream whose rereader found no memory.
      ended = StreamMeasure{walkDecoder->Decoded(), StreamEnd::MemoryCapped, walkDecoder->InputEnd()};
    }
    // What only the rereader decoded counts as decoded all the same.
    spent += std::max<std::int64_t>(ended->size - walkDecoder->Decoded(), 0);
    return *ended;
  }

  struct Piece {
    explicit Piece(DecoderMemory& memory) : share(memory, kPiece) {}
    DecoderMemory::Share share;
    const std::unique_ptr<std::uint8_t[]> bytes =
        std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    std::size_t size = 0;
  };

  const FoundStream& stream;
  const ByteOrigin& parent;
  const DeepLimits limits;
  std::atomic<std::int64_t>& spent;
  DecoderMemory& memory;
  const std::atomic<bool>& stop;
  const std::function<void()> tick;
  const std::thread::id owner = std::this_thread::get_id();
  /// The walk decoder's InputEnd() after its last read, for a reader that does
  /// not take the mutex.
  std::atomic<std::int64_t> inputRead = 0;

  std::mutex mutex;  // orders every access to the fields below
  const std::unique_ptr<CappedDecoder> walkDecoder;
  /// The bytes [HeldStart(), walkDecoder->Decoded()), in pieces.
  std::deque<std::unique_ptr<Piece>> held;
  std::int64_t heldBytes = 0;
  /// Where the walk's reads have got to.
  std::int64_t walked = 0;
  /// How far the rereader has found the stream to reach.
  std::int64_t reached = 0;
  /// How the stream ended, once a decoder has met its end.
  std::optional<StreamMeasure> ended;
  std::unique_ptr<ByteSource> rereader;
};

class DecodedStream::Reader final : public ByteSource {
 public:
  Reader(Decoders& decode, bool walk) : decode_(decode), walk_(walk) {}
  std::int64_t Size() const override { return decode_.SizeUpTo(kNoLimit); }
  std::int64_t SizeUpTo(std::int64_t limit) const override { return decode_.SizeUpTo(limit); }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    if (count == 0 || pos < 0) return 0;
    return decode_.Read(pos, static_cast<std::uint8_t*>(out), count, walk_);
  }

 private:
  Decoders& decode_;
  const bool walk_;
};

DecodedStream::DecodedStream(const FoundStream& stream, const ByteOrigin& parent, ByteSource& input,
                             const DeepLimits& limits, std::atomic<std::int64_t>& spent,
                             DecoderMemory& memory, const std::atomic<bool>& stop,
                             std::function<void()> tick)
    : decode_(std::make_unique<Decoders>(stream, parent, input, limits, spent, memory, stop,
                                       std::move(tick))) {}

DecodedStream::~DecodedStream() = default;

std::int64_t DecodedStream::Size() const { return decode_->SizeUpTo(kNoLimit); }

std::int64_t DecodedStream::SizeUpTo(std::int64_t limit) const { return decode_->SizeUpTo(limit); }

std::unique_ptr<ByteSource> DecodedStream::NewReader() const {
  return std::make_unique<Reader>(*decode_, false);
}

std::unique_ptr<ByteSource> DecodedStream::NewWalkReader() const {
  return std::make_unique<Reader>(*decode_, true);
}

std::int64_t DecodedStream::InputRead() const {
  return decode_->inputRead.load(std::memory_order_relaxed);
}

StreamMeasure DecodedStream::Finish() { return decode_->Finish(); }

}  // namespace tolvane
