#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/errors.h"
#include "byte_window.h"
#include "pattern_scan.h"
#include "search.h"
#include "search_common.h"

namespace tolvane {
namespace {

// A tag ends at the byte just taken, so up to 3 bytes before it are kept in
// front of each new read.
constexpr std::size_t kLookBack = 3;
// After a skip the walk may need only the next tag and length field before
// it skips again: reading starts small and grows eightfold while the walk goes on
// byte by byte, so a skipped body is (nearly) never read.
constexpr std::size_t kFirstReadAhead = 64;

/// Byte-by-byte reading of SourceFile with the semantics of single 1-byte
/// reads: bytes passed over by a seek never take part in a tag, and a read
/// error in bytes that single reads would not have touched is never seen.
/// The file ends where a read finds its end; the size measured at the start
/// is asked again only when the walk reaches it (has the file grown?), so
/// that a walk from chunk to chunk costs one read per chunk and nothing else.
class TagReader {
 public:
  TagReader(const CheckedFile& file, std::int64_t size) : file_(file), size_(size) {}

  std::int64_t Position() const { return window_.Start() + static_cast<std::int64_t>(next_); }
  std::size_t Buffered() const { return window_.Size() - next_; }

  /// Makes sure need bytes are buffered, or as many as the file still has;
  /// false when it has none at Position().
  bool Fill(std::size_t need = 1) {
    if (Buffered() >= need) return true;
    if (Position() >= size_) {
      size_ = file_.Size();  // the end the walk knew: has the file grown?
      if (Position() >= size_) return false;
    }
    Refill(need - Buffered());
    return Buffered() > 0;
  }

  /// Takes one buffered byte; true if it completes a "RIFF" tag.
  bool TakeByte() {
    ++next_;
    return next_ >= fresh_ + 4 && std::memcmp(window_.Bytes() + next_ - 4, "RIFF", 4) == 0;
  }

  /// Takes bytes, at most limit (<= Buffered()), up to and including the
  /// first that completes a "RIFF" tag. Returns how many it took; found
  /// tells whether the last of them completed a tag.
  std::size_t TakeUntilTag(std::size_t limit, bool& found) {
    const std::size_t end = next_ + limit;  // one past the last byte taken
    const std::size_t first = std::max(next_ - std::min(next_, kLookBack), fresh_);
    found = false;
    if (end >= first + 4) {
      const std::size_t stop = end - kLookBack;  // one past the last start position
      const std::size_t at = first + FindRiff(window_.Bytes() + first, stop - first);
      found = at < stop;
      if (found) limit = at + kLookBack + 1 - next_;
    }
    next_ += limit;
    return limit;
  }

  /// Reads exactly count (<= kLookBack + 1) bytes; IoError 100 when the file
  /// ends first.
  void ReadExact(std::uint8_t* out, std::size_t count) {
    if (!Fill(count) || Buffered() < count) throw IoError(100);
    std::memcpy(out, window_.Bytes() + next_, count);
    next_ += count;
  }

  /// Moves to pos (IoError 131 if negative); within the window nothing is read.
  void Seek(std::int64_t pos) {
    if (pos < 0) throw IoError(131);
    if (pos >= window_.Start() && pos <= window_.End()) {
      next_ = static_cast<std::size_t>(pos - window_.Start());
    } else {
      window_.MoveTo(pos);
      next_ = 0;
      readAhead_ = kFirstReadAhead;
    }
    fresh_ = next_;
  }

 private:
  /// Reads the need bytes the walk takes next, and more ahead of them while
  /// the file has them; keeps the look-back of the bytes read since the last
  /// seek. A read-ahead that fails is retried for exactly the need bytes, so
  /// that an error surfaces only where single reads meet it. A read that
  /// comes short has found the file's end.
  void Refill(std::size_t need) {
    const std::size_t keep = std::min(kLookBack, next_ - fresh_);
    const std::size_t unread = Buffered();
    const auto ahead = static_cast<std::size_t>(
        std::clamp<std::int64_t>(size_ - window_.End(), 0, static_cast<std::int64_t>(readAhead_)));
    const std::size_t want = std::max(need, ahead);
    const std::size_t kept = keep + unread;
    std::size_t got = 0;
    try {
      got = window_.Read(file_, want, kept);
      readAhead_ = std::min(readAhead_ * 8, ByteWindow::kBlock);
    } catch (const IoError&) {
      if (want == need) throw;
      got = window_.Read(file_, need, kept);
      readAhead_ = kFirstReadAhead;
    }
    next_ = keep;
    fresh_ = 0;
    if (got < want) size_ = window_.End();
  }

  const CheckedFile& file_;
  ByteWindow window_;
  std::size_t next_ = 0;   // index in the window of the next byte to take
  std::size_t fresh_ = 0;  // first index read since the last seek; tags start there or later
  std::int64_t size_;      // where the file ends, as far as the walk knows
  std::size_t readAhead_ = kFirstReadAhead;
};

/// Counts and keeps the find whose tag was just taken and moves past its
/// chunk; false when the sink wants the search to end there.
bool HandleFind(TagReader& reader, SearchObserver& observer, FindSink& sink, LengthField length) {
  const std::int64_t offset = reader.Position() - 4;
  const std::uint64_t count = sink.Count(offset);
  if (!sink.Keep(count, Find{.offset = offset})) return false;
  std::uint8_t field[4];
  reader.ReadExact(field, sizeof field);
  const std::int64_t resume = reader.Position() + ChunkLength(field, length);
  sink.Resuming(resume);
  reader.Seek(resume);
  observer.Found(count);
  return true;
}

}  // namespace

// The passes of the walk, from the first byte to the end of the file or the
// stop request; nothing is read once either has been seen.
void WalkAlternate(ScanState& state, std::int64_t size, SearchObserver& observer, FindSink& sink,
                   LengthField length) {
  TagReader reader(state.SourceFile, size);
  while (!state.StopRequested && reader.Fill()) {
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
    if (found && !HandleFind(reader, observer, sink, length)) return;
  }
}

}  // namespace tolvane
