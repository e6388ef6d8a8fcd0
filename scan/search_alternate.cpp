#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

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

/// Buffered byte-by-byte reading of SourceFile with the semantics of single
/// exact 1-byte reads: the end of the file is the size at the moment it is
/// asked for, and bytes passed over by a seek never take part in a tag.
class TagReader {
 public:
  explicit TagReader(CheckedFile& file) : file_(file) {}

  std::int64_t Position() const { return start_ + static_cast<std::int64_t>(next_ - kFront); }
  std::size_t Buffered() const { return end_ - next_; }

  /// Whether the position is at or past the file's current size; fetches the
  /// next block when the buffer is used up.
  bool AtEnd() {
    if (next_ < end_) return false;
    const std::int64_t size = file_.Size();
    if (Position() >= size) return true;
    Refill(size - Position());
    return false;
  }

  /// Takes one byte; true if it completes a "RIFF" tag.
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
      if (next_ == end_) {
        const std::int64_t size = file_.Size();
        if (Position() >= size) throw IoError(100);
        Refill(size - Position());
      }
      const std::size_t part = std::min(count, end_ - next_);
      std::memcpy(out, buffer_.Front() + next_, part);
      next_ += part;
      out += part;
      count -= part;
    }
  }

  /// Moves to pos (IoError 131 if negative); within the buffer no system call is made.
  void Seek(std::int64_t pos) {
    if (pos >= start_ && pos <= start_ + static_cast<std::int64_t>(end_ - kFront)) {
      next_ = kFront + static_cast<std::size_t>(pos - start_);
    } else {
      file_.Seek(pos);
      start_ = pos;
      next_ = end_ = kFront;
    }
    fresh_ = next_;
  }

 private:
  void Refill(std::int64_t available) {
    const std::size_t shift = end_ - kFront;
    std::memmove(buffer_.Front() + kFront - kLookBack, buffer_.Front() + end_ - kLookBack,
                 kLookBack);
    fresh_ = std::max(fresh_ - std::min(fresh_, shift), kFront - kLookBack);
    start_ += static_cast<std::int64_t>(shift);
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(BlockBuffer::kBlock, available));
    const std::size_t got = file_.ReadSome(buffer_.Front() + kFront, want);
    if (got == 0) throw IoError(100);  // shrank between measuring and reading
    next_ = kFront;
    end_ = kFront + got;
  }

  CheckedFile& file_;
  const BlockBuffer buffer_;
  std::size_t next_ = kFront;   // index of the next byte to take
  std::size_t end_ = kFront;    // one past the last byte read into the buffer
  std::size_t fresh_ = kFront;  // first index read since the last seek; tags start there or later
  std::int64_t start_ = 0;      // file position of index kFront
};

void HandleFind(ScanState& state, TagReader& reader, SearchObserver& observer) {
  const std::uint16_t count = state.Waves.CountFind();
  const std::int64_t offset = reader.Position() - 4;
  state.Waves.StoreFind(count, static_cast<std::int32_t>(offset));
  std::uint8_t field[4];
  reader.ReadExact(field, sizeof field);
  const auto length = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
      static_cast<std::uint32_t>(field[2]) << 16 | static_cast<std::uint32_t>(field[3]) << 24);
  const std::int64_t resume = reader.Position() + length;
  if (resume > std::numeric_limits<std::int32_t>::max()) throw OverflowError();
  reader.Seek(resume);
  observer.Found(count);
}

}  // namespace

void SearchAlternate(ScanState& state, const std::string& fileName, SearchObserver& observer) {
  CloseOnError guard(state.SourceFile);
  BeginSearch(state, fileName);
  TagReader reader(state.SourceFile);
  while (!reader.AtEnd() && !state.StopRequested) {
    bool found = false;
    // Pumps that the observer promises to be idle are passed over in one
    // vector search; nothing can set StopRequested during them.
    if (const std::size_t idle = std::min(observer.IdlePumps(), reader.Buffered()); idle > 0) {
      observer.SkipPumps(reader.TakeUntilTag(idle, found));
    } else {
      found = reader.TakeByte();
      observer.Pump();
    }
    if (found) HandleFind(state, reader, observer);
  }
  EndSearch(state);
}

}  // namespace tolvane
