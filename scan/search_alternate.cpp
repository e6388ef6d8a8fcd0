#include <algorithm>
#include <cstdint>
#include <cstring>

#include "block_buffer.h"
#include "errors.h"
#include "pattern_scan.h"
#include "search.h"
#include "search_common.h"

namespace tolvane {
namespace {

// A tag ends at the byte just taken, so the 3 bytes before it are kept in
// front of each new block. Indices count from the buffer's Front(); blocks
// start at kFront.
constexpr std::size_t kLookBack = 3;
constexpr std::size_t kFront = BlockBuffer::kFront;
// After a skip the walk may need only the next tag and length field before
// it skips again: reading starts small and doubles while the walk goes on
// byte by byte, so a skipped body is (nearly) never read.
constexpr std::size_t kFirstReadAhead = 64;

/// Buffered byte-by-byte reading of SourceFile with the semantics of single
/// exact 1-byte reads: the end of the file is the size at the moment it is
/// asked for, bytes passed over by a seek never take part in a tag, and a
/// read error in bytes that single reads would not have touched is never
/// seen.
class TagReader {
 public:
  explicit TagReader(CheckedFile& file) : file_(file) {}

  std::int64_t Position() const { return start_ + static_cast<std::int64_t>(next_ - kFront); }
  std::size_t Buffered() const { return end_ - next_; }

  /// Whether the position is at or past the file's current size. Reads
  /// nothing; buffered bytes were inside the file when they were read.
  bool AtEnd() {
    if (next_ < end_) return false;
    size_ = file_.Size();
    return Position() >= size_;
  }

  /// Makes sure a byte is buffered; only after AtEnd() said false.
  void Fill() {
    if (next_ == end_) Refill(1);
  }

  /// Takes one buffered byte; true if it completes a "RIFF" tag.
  bool TakeByte() {
    ++next_;
    return next_ - 4 >= fresh_ && std::memcmp(buffer_.Front() + next_ - 4, "RIFF", 4) == 0;
  }

  /// Takes bytes, at most limit (<= Buffered()), up to and including the
  /// first that completes a "RIFF" tag. Returns how many it took; found
  /// tells whether the last of them completed a tag.
  std::size_t TakeUntilTag(std::size_t limit, bool& found) {
    const std::size_t first = std::max(next_ - kLookBack, fresh_);
    const std::size_t stop = next_ + limit - kLookBack;  // one past the last start position
    if (first >= stop) {
      next_ += limit;
      found = false;
      return limit;
    }
    const std::size_t at = first + FindRiff(buffer_.Front() + first, stop - first);
    found = at < stop;
    const std::size_t taken = found ? at + kLookBack + 1 - next_ : limit;
    next_ += taken;
    return taken;
  }

  /// Reads exactly count bytes; IoError 100 when the file ends first.
  void ReadExact(std::uint8_t* out, std::size_t count) {
    while (count > 0) {
      if (AtEnd()) throw IoError(100);
      if (next_ == end_) Refill(count);
      const std::size_t part = std::min(count, end_ - next_);
      std::memcpy(out, buffer_.Front() + next_, part);
      next_ += part;
      out += part;
      count -= part;
    }
  }

  /// Moves to pos (IoError 131 if negative); within the buffer nothing is read.
  void Seek(std::int64_t pos) {
    if (pos < 0) throw IoError(131);
    if (pos >= start_ && pos <= start_ + static_cast<std::int64_t>(end_ - kFront)) {
      next_ = kFront + static_cast<std::size_t>(pos - start_);
    } else {
      start_ = pos;
      next_ = end_ = kFront;
      readAhead_ = kFirstReadAhead;
    }
    fresh_ = next_;
  }

 private:
  /// Reads the need bytes the walk takes next, and more ahead of them while
  /// the file has them. A read-ahead that fails is retried for exactly the
  /// need bytes, so that an error surfaces only where single reads meet it.
  void Refill(std::size_t need) {
    const std::size_t shift = end_ - kFront;
    std::memmove(buffer_.Front() + kFront - kLookBack, buffer_.Front() + end_ - kLookBack,
                 kLookBack);
    fresh_ = std::max(fresh_ - std::min(fresh_, shift), kFront - kLookBack);
    start_ += static_cast<std::int64_t>(shift);
    next_ = end_ = kFront;
    const auto ahead = static_cast<std::size_t>(
        std::clamp<std::int64_t>(size_ - start_, 0, static_cast<std::int64_t>(readAhead_)));
    const std::size_t want = std::max(need, ahead);
    std::size_t got = 0;
    try {
      got = file_.ReadSomeAt(buffer_.Block(), want, start_);
      readAhead_ = std::min(readAhead_ * 2, BlockBuffer::kBlock);
    } catch (const IoError&) {
      if (want == need) throw;
      got = file_.ReadSomeAt(buffer_.Block(), need, start_);
      readAhead_ = kFirstReadAhead;
    }
    if (got == 0) throw IoError(100);  // shrank between measuring and reading
    end_ = kFront + got;
  }

  CheckedFile& file_;
  const BlockBuffer buffer_;
  std::size_t next_ = kFront;   // index of the next byte to take
  std::size_t end_ = kFront;    // one past the last byte read into the buffer
  std::size_t fresh_ = kFront;  // first index read since the last seek; tags start there or later
  std::int64_t start_ = 0;      // file position of index kFront
  std::int64_t size_ = 0;       // the file's size when last measured
  std::size_t readAhead_ = kFirstReadAhead;
};

void HandleFind(TagReader& reader, SearchObserver& observer, FindSink& sink, LengthField length) {
  const std::int64_t offset = reader.Position() - 4;
  const std::uint64_t count = sink.Count(offset);
  sink.Keep(count, offset);
  std::uint8_t field[4];
  reader.ReadExact(field, sizeof field);
  const std::int64_t resume = reader.Position() + ChunkLength(field, length);
  sink.Resuming(resume);
  reader.Seek(resume);
  observer.Found(count);
}

}  // namespace

// The passes of the walk, from the first byte to the end of the file or the
// stop request; nothing is read once either has been seen.
void WalkAlternate(ScanState& state, SearchObserver& observer, FindSink& sink, LengthField length) {
  TagReader reader(state.SourceFile);
  while (!reader.AtEnd() && !state.StopRequested) {
    reader.Fill();
    bool found = false;
    // Pumps that the observer promises to be idle are passed over in one
    // vector search; nothing can set StopRequested during them but a signal,
    // which the next pass sees.
    if (const std::size_t idle = std::min(observer.IdlePumps(), reader.Buffered()); idle > 0) {
      observer.SkipPumps(reader.TakeUntilTag(idle, found));
    } else {
      found = reader.TakeByte();
      observer.Pump();
    }
    if (found) {
      if (!StillInFile(state.SourceFile, reader.Position())) return;
      HandleFind(reader, observer, sink, length);
    }
  }
}

}  // namespace tolvane
