#include "decoded_stream.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "base/errors.h"
#include "spill_file.h"

namespace tolvane {
namespace {

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
/// What is decoded is decoded, and held, in pieces of this size.
constexpr std::size_t kPiece = 256 * 1024;

/// A decoder that ends at the caps of a search's limits, at a stop, or
/// where its keeper ends it. It asks the decoder it wraps for pieces on a
/// fixed grid of output positions (kDecodePiece apart) whatever it is asked
/// for, so that where a cap ends it does not depend on who reads.
class CappedDecoder final : public StreamDecoder {
 public:
  /// totalReach tells, each time it is asked, how far the search's total
  /// lets the stream reach now.
  CappedDecoder(std::unique_ptr<StreamDecoder> decoder, std::int64_t offset,
                const DeepLimits& limits, std::function<std::int64_t()> totalReach,
                const std::atomic<bool>& stop)
      : decoder_(std::move(decoder)),
        offset_(offset),
        limits_(limits),
        totalReach_(std::move(totalReach)),
        stop_(stop) {}

  /// Fewer than count only at its end.
  std::size_t Read(std::uint8_t* out, std::size_t count) override {
    std::size_t got = 0;
    while (got < count && !end_) {
      const std::int64_t own = OwnCap();
      const std::int64_t total = totalReach_();
      const std::int64_t cap = std::min(own, total);
      if (stop_) {
        End(StreamEnd::Stopped);
      } else if (decoded_ >= cap) {
        End(total < own ? StreamEnd::TotalCapped : StreamEnd::Capped);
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
  /// Ends it where it is, as end says.
  void End(StreamEnd end) { end_ = end; }

 private:
  /// The stream's own cap: per stream and by its ratio to the input read.
  std::int64_t OwnCap() const {
    const std::int64_t read = decoder_->InputEnd() - offset_;
    const std::int64_t byRatio =
        read > limits_.total / limits_.ratio ? limits_.total : read * limits_.ratio;
    return std::min(limits_.streamOutput, std::max(limits_.ratioFloor, byRatio));
  }

  const std::unique_ptr<StreamDecoder> decoder_;
  const std::int64_t offset_;
  const DeepLimits& limits_;
  const std::function<std::int64_t()> totalReach_;
  const std::atomic<bool>& stop_;
  std::int64_t decoded_ = 0;
  std::optional<StreamEnd> end_;
};

}  // namespace

struct DecodedStream::Decoding {
  /// Decoded bytes held in memory, with their share of the search's memory
  /// for them (none for the newest piece when it had no room).
  struct Piece {
    explicit Piece(DecoderMemory& memory) : share(memory, kPiece) {}
    DecoderMemory::Share share;
    const std::unique_ptr<std::uint8_t[]> bytes =
        std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    std::size_t size = 0;
  };

  Decoding(const FoundStream& stream, ByteSource& input, const DeepLimits& limits,
           std::atomic<std::int64_t>& spent, DecoderMemory& held,
           const std::atomic<bool>& stop, std::function<void()> tick)
      : limits(limits),
        spent(spent),
        heldMemory(held),
        tick(std::move(tick)),
        decoder(stream.Open(input), stream.Offset(), this->limits,
                [this] { return decoder.Decoded() + this->limits.total - this->spent.load(); },
                stop) {}

  /// Runs tick where the stream was made: the caller's thread, not the
  /// walk's reading thread nor that of a walk inside.
  void Tick() const {
    if (tick && std::this_thread::get_id() == owner) tick();
  }

  /// Where the bytes held in memory begin.
  std::int64_t HeldStart() const { return decoder.Decoded() - heldBytes; }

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

  std::size_t DecodeNext(std::uint8_t* out, std::size_t count) {
    Tick();
    const std::size_t got = decoder.Read(out, count);
    spent += static_cast<std::int64_t>(got);
    inputRead.store(decoder.InputEnd(), std::memory_order_relaxed);
    return got;
  }

  /// Decodes the next piece into memory, and moves the oldest held bytes
  /// out of it while they are more than the hold, or have no share of the
  /// search's memory: the newest piece is always held, so that a level
  /// deep inside others still decodes.
  void DecodePiece() {
    auto piece = std::make_unique<Piece>(heldMemory);
    piece->size = DecodeNext(piece->bytes.get(), kPiece);
    if (piece->size == 0) return;
    heldBytes += static_cast<std::int64_t>(piece->size);
    held.push_back(std::move(piece));
    while (held.size() > 1 && (heldBytes > limits.hold || !held.front()->share)) {
      if (!MoveOut(*held.front())) return;
      heldBytes -= static_cast<std::int64_t>(held.front()->size);
      held.pop_front();
    }
  }

  /// Moves the oldest held piece out of memory: to the spill file when a
  /// reader may still ask for one of its bytes, else nowhere. Returns false
  /// (and ends the stream there) when the spill file fails.
  bool MoveOut(const Piece& piece) {
    const std::int64_t start = HeldStart();
    const std::int64_t end = start + static_cast<std::int64_t>(piece.size);
    if (end <= letGo) {
      spill.reset();  // all it holds lies before, where nobody reads
      return true;
    }
    if (!spill || spill->End() != start) spill = std::make_unique<SpillFile>(start);
    try {
      spill->Append(piece.bytes.get(), piece.size);
    } catch (const IoError&) {
      decoder.End(StreamEnd::SpillFailed);
      return false;
    }
    return true;
  }

  std::size_t Read(std::int64_t pos, std::uint8_t* out, std::size_t count) {
    const std::lock_guard lock(mutex);
    std::size_t copied = 0;
    while (copied < count) {
      const std::int64_t at = pos + static_cast<std::int64_t>(copied);
      const std::size_t rest = count - copied;
      if (at < HeldStart()) {
        if (!spill || at < spill->Start()) {
          throw std::logic_error("a decoded stream read before what it let go");
        }
        copied += spill->ReadAt(at, out + copied, rest);
      } else if (at < decoder.Decoded()) {
        copied += CopyHeld(at, out + copied, rest);
      } else if (decoder.Ended()) {
        break;
      } else {
        DecodePiece();
      }
    }
    return copied;
  }

  std::int64_t SizeUpTo(std::int64_t limit) {
    const std::lock_guard lock(mutex);
    while (decoder.Decoded() < limit && !decoder.Ended()) DecodePiece();
    return std::min(decoder.Decoded(), limit);
  }

  void LetGo(std::int64_t pos) {
    const std::lock_guard lock(mutex);
    letGo = std::max(letGo, pos);
  }

  StreamMeasure Finish() {
    const std::lock_guard lock(mutex);
    letGo = kNoLimit;
    held.clear();
    heldBytes = 0;
    spill.reset();
    const auto scratch = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    while (!decoder.Ended()) DecodeNext(scratch.get(), kPiece);
    return {decoder.Decoded(), decoder.Ending(), decoder.InputEnd()};
  }

  const DeepLimits limits;
  std::atomic<std::int64_t>& spent;
  DecoderMemory& heldMemory;
  const std::function<void()> tick;
  const std::thread::id owner = std::this_thread::get_id();
  /// The decoder's InputEnd() after its last read, for a reader that does
  /// not take the mutex.
  std::atomic<std::int64_t> inputRead = 0;

  std::mutex mutex;  // orders every access to the fields below
  CappedDecoder decoder;
  /// The bytes [HeldStart(), decoder.Decoded()), in pieces.
  std::deque<std::unique_ptr<Piece>> held;
  std::int64_t heldBytes = 0;
  /// The bytes before it are read no more.
  std::int64_t letGo = 0;
  /// The bytes before HeldStart() that may be read again, from some
  /// position on.
  std::unique_ptr<SpillFile> spill;
};

class DecodedStream::Reader final : public ByteSource {
 public:
  explicit Reader(Decoding& decode) : decode_(decode) {}
  std::int64_t Size() const override { return decode_.SizeUpTo(kNoLimit); }
  std::int64_t SizeUpTo(std::int64_t limit) const override { return decode_.SizeUpTo(limit); }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    if (count == 0 || pos < 0) return 0;
    return decode_.Read(pos, static_cast<std::uint8_t*>(out), count);
  }

 private:
  Decoding& decode_;
};

DecodedStream::DecodedStream(const FoundStream& stream, ByteSource& input, const DeepLimits& limits,
                             std::atomic<std::int64_t>& spent, DecoderMemory& memory,
                             const std::atomic<bool>& stop, std::function<void()> tick)
    : decode_(std::make_unique<Decoding>(stream, input, limits, spent, memory, stop,
                                         std::move(tick))) {}

DecodedStream::~DecodedStream() = default;

std::int64_t DecodedStream::Size() const { return decode_->SizeUpTo(kNoLimit); }

std::int64_t DecodedStream::SizeUpTo(std::int64_t limit) const { return decode_->SizeUpTo(limit); }

std::unique_ptr<ByteSource> DecodedStream::NewReader() const {
  return std::make_unique<Reader>(*decode_);
}

void DecodedStream::LetGo(std::int64_t pos) const { decode_->LetGo(pos); }

std::int64_t DecodedStream::InputRead() const {
  return decode_->inputRead.load(std::memory_order_relaxed);
}

StreamMeasure DecodedStream::Finish() { return decode_->Finish(); }

}  // namespace tolvane
