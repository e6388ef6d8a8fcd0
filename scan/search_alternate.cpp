#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "block_buffer.h"
#include "errors.h"
#include "mapped_file.h"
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

/// Byte-by-byte reading of SourceFile with the semantics of single exact
/// 1-byte reads: the end of the file is the size at the moment it is asked
/// for, bytes passed over by a seek never take part in a tag, and a read
/// error in bytes that single reads would not have touched is never seen.
/// The bytes come from a mapping of the file while it serves (a skipped
/// body is never touched then), else from reads into a buffer.
class TagReader {
 public:
  explicit TagReader(CheckedFile& file) : file_(file), mapped_(file, file.Size()) {}

  std::int64_t Position() const { return start_ + static_cast<std::int64_t>(next_ - kFront); }
  std::size_t Buffered() const { return end_ - next_; }
  /// Where the next take starts, for Retake().
  std::size_t Mark() const { return next_; }

  /// Whether the position is at or past the file's current size. Reads
  /// nothing; buffered bytes were inside the file when they were read.
  bool AtEnd() {
    if (next_ < end_) {
      measuredSinceRead_ = false;
      return false;
    }
    Measure();
    return Position() >= size_;
  }

  /// Whether a find ending at end lies inside the file as it is now. The
  /// walk reads ahead; a file cut meanwhile must not yield finds from bytes
  /// it no longer has.
  bool Holds(std::int64_t end) {
    size_ = file_.Size();
    measuredSinceRead_ = true;
    return end <= size_;
  }

  /// Makes sure a byte is buffered; only after AtEnd() said false.
  void Fill() {
    if (next_ == end_) Refill(1);
  }

  /// Takes one buffered byte; true if it completes a "RIFF" tag.
  bool TakeByte() {
    ++next_;
    return next_ - 4 >= fresh_ && std::memcmp(Bytes(next_ - 4), "RIFF", 4) == 0;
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
    const std::size_t at = first + FindRiff(Bytes(first), stop - first);
    found = at < stop;
    const std::size_t taken = found ? at + kLookBack + 1 - next_ : limit;
    next_ += taken;
    return taken;
  }

  /// When a page of the mapping could not be read during the take that
  /// began at mark, undoes that take and reads the file from then on:
  /// true then, and the take is to be made again. The bytes it saw may be
  /// zeros in place of what the file has, or no longer has.
  bool Retake(std::size_t mark) {
    if (!windowMapped_ || !mapped_.Faulted()) return false;
    mapped_.Release();
    windowMapped_ = false;
    next_ = mark;
    // The look-back before mark is read again with the rest; bytes of it
    // the file no longer has can complete no tag as zeros.
    const std::size_t firstInFile =
        kFront - static_cast<std::size_t>(std::min<std::int64_t>(start_, kFront));
    const std::size_t from = std::max({fresh_, mark - std::min(mark, kLookBack), firstInFile});
    const std::size_t got =
        file_.ReadSomeAt(buffer_.Front() + from, end_ - from, FilePosition(from));
    if (from + got < mark) std::memset(buffer_.Front() + from + got, 0, mark - from - got);
    end_ = std::max(from + got, mark);
    return true;
  }

  /// Reads exactly count bytes; IoError 100 when the file ends first.
  void ReadExact(std::uint8_t* out, std::size_t count) {
    while (count > 0) {
      if (next_ == end_) {
        if (AtEnd()) throw IoError(100);
        Refill(count);
      }
      const std::size_t part = std::min(count, end_ - next_);
      std::memcpy(out, Bytes(next_), part);
      if (Retake(next_)) continue;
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
      windowMapped_ = false;  // nothing to look back on
    }
    fresh_ = next_;
  }

 private:
  /// The file's size now: measured, unless Holds() measured it just
  /// before, with only the find's own bookkeeping and the seek past its
  /// chunk in between (the walk from chunk to chunk measures once a chunk).
  void Measure() {
    if (!std::exchange(measuredSinceRead_, false)) size_ = file_.Size();
  }

  std::int64_t FilePosition(std::size_t index) const {
    return start_ + static_cast<std::int64_t>(index) - static_cast<std::int64_t>(kFront);
  }

  /// Where the byte at index is: in the mapping, or in the buffer.
  const std::uint8_t* Bytes(std::size_t index) const {
    return windowMapped_ ? mapped_.Data() + FilePosition(index) : buffer_.Front() + index;
  }

  /// Buffers the need bytes the walk takes next, and more ahead of them
  /// while the file has them. Right after a seek a few bytes are read: a
  /// walk that skips from chunk to chunk needs only a tag and a length
  /// field there, and a read costs less than a fault on a mapped page. A
  /// walk that goes on takes a block of the mapping, as cheap as a byte. A
  /// read-ahead that fails is retried for exactly the need bytes, so that
  /// an error surfaces only where single reads meet it.
  void Refill(std::size_t need) {
    const bool wasMapped = std::exchange(windowMapped_, false);
    const std::size_t shift = end_ - kFront;
    fresh_ = std::max(fresh_ - std::min(fresh_, shift), kFront - kLookBack);
    start_ += static_cast<std::int64_t>(shift);
    next_ = end_ = kFront;
    const std::int64_t left = size_ - start_;
    if (mapped_.Data() != nullptr && readAhead_ > kFirstReadAhead) {
      // Past the mapping only if the file has grown since it was mapped.
      const std::int64_t mappedLeft = static_cast<std::int64_t>(mapped_.Length()) - start_;
      if (left <= mappedLeft) {
        if (left <= 0) throw IoError(100);  // shrank between measuring and reading
        mapped_.Passed(start_ - static_cast<std::int64_t>(kLookBack));
        end_ = kFront + static_cast<std::size_t>(std::min<std::int64_t>(left, BlockBuffer::kBlock));
        windowMapped_ = true;
        return;
      }
      // Read from here: the file has grown past the mapping.
    }
    if (wasMapped) {
      // The look-back of a walk that goes on from a mapped window (after a
      // seek none is used).
      const auto back = static_cast<std::size_t>(std::min<std::int64_t>(start_, kLookBack));
      if (start_ <= static_cast<std::int64_t>(mapped_.Length())) {
        std::memcpy(buffer_.Front() + kFront - back, mapped_.Data() + start_ - back, back);
      }
    } else {
      std::memmove(buffer_.Front() + kFront - kLookBack,
                   buffer_.Front() + kFront + shift - kLookBack, kLookBack);
    }
    const auto ahead = static_cast<std::size_t>(
        std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(readAhead_)));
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
  MappedFile mapped_;
  const BlockBuffer buffer_;
  std::size_t next_ = kFront;   // index of the next byte to take
  std::size_t end_ = kFront;    // one past the last byte buffered
  std::size_t fresh_ = kFront;  // first index read since the last seek; tags start there or later
  std::int64_t start_ = 0;      // file position of index kFront
  std::int64_t size_ = 0;       // the file's size when last measured
  std::size_t readAhead_ = kFirstReadAhead;
  bool windowMapped_ = false;       // whether the bytes of the window are the mapping's
  bool measuredSinceRead_ = false;  // Holds() has just measured size_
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
    const std::size_t mark = reader.Mark();
    // Pumps that the observer promises to be idle are passed over in one
    // vector search; nothing can set StopRequested during them but a signal,
    // which the next pass sees.
    if (const std::size_t idle = std::min(observer.IdlePumps(), reader.Buffered()); idle > 0) {
      const std::size_t taken = reader.TakeUntilTag(idle, found);
      if (reader.Retake(mark)) continue;
      observer.SkipPumps(taken);
    } else {
      found = reader.TakeByte();
      if (reader.Retake(mark)) continue;
      observer.Pump();
    }
    if (found) {
      if (!reader.Holds(reader.Position())) return;
      HandleFind(reader, observer, sink, length);
    }
  }
}

}  // namespace tolvane
