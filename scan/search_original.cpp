#include <algorithm>
#include <cstdint>
#include <cstring>

#include "block_buffer.h"
#include "errors.h"
#include "mapped_file.h"
#include "pattern_scan.h"
#include "search.h"
#include "search_common.h"
#include "table_sink.h"

namespace tolvane {
namespace {

// The last 11 bytes of each block are carried in front of the next, so a
// header across a block edge is found exactly once.
constexpr std::size_t kCarry = kHeaderLength - 1;
static_assert(kCarry <= BlockBuffer::kFront);

/// The file's bytes block by block, each with up to kCarry bytes of the
/// previous block in front: taken from a mapping of the file while it
/// serves, else read into a buffer.
class Blocks {
 public:
  Blocks(CheckedFile& file, std::int64_t size) : file_(file), mapped_(file, size) {}

  /// Makes up to want bytes at pos available behind the carried bytes
  /// before them; returns how many (0: the file has shrunk to pos).
  std::size_t Load(std::int64_t pos, std::size_t want, std::size_t carried) {
    if (mapped_.Data() != nullptr) {
      const std::int64_t from = pos - static_cast<std::int64_t>(carried);
      mapped_.Passed(from);
      data_ = mapped_.Data() + from;
      filled_ = carried + want;
      return want;
    }
    std::uint8_t* const block = buffer_.Block();
    if (carried > 0) std::memmove(block - carried, data_ + filled_ - carried, carried);
    const std::size_t got = file_.ReadSomeAt(block, want, pos);
    data_ = block - carried;
    filled_ = carried + got;
    return got;
  }

  /// The carried bytes, then the block's.
  const std::uint8_t* Data() const { return data_; }

  /// Whether a page of the mapping failed since the last call; then the
  /// block (and what was carried) is read anew, and Data() holds what the
  /// file has of it now.
  bool Reloaded(std::int64_t pos, std::size_t want, std::size_t carried) {
    if (!mapped_.Faulted()) return false;
    mapped_.Release();
    std::uint8_t* const front = buffer_.Block() - carried;
    const auto start = pos - static_cast<std::int64_t>(carried);
    filled_ = file_.ReadSomeAt(front, carried + want, start);
    data_ = front;
    return true;
  }

  /// How many bytes Data() holds.
  std::size_t Filled() const { return filled_; }

 private:
  CheckedFile& file_;
  MappedFile mapped_;
  const BlockBuffer buffer_;
  const std::uint8_t* data_ = nullptr;
  std::size_t filled_ = 0;
};

/// Reads the file block by block up to the size measured at the start (or
/// its end, if it shrinks first, or the stop request) and reports each header.
void Scan(ScanState& state, std::int64_t size, SearchObserver& observer, FindSink& sink,
          bool skipHoles) {
  Blocks blocks(state.SourceFile, size);
  std::int64_t taken = 0;  // bytes of the file passed so far
  std::size_t carried = 0;
  while (taken < size && !state.StopRequested) {
    // Disk images and the like are mostly holes. A run of zeros longer than
    // a length field holds no byte of any header, so what was carried before
    // it can join nothing after it.
    if (skipHoles) {
      if (const std::int64_t data = state.SourceFile.SkipHole(taken, kHeaderLength); data > taken) {
        taken = data;
        carried = 0;
        continue;
      }
    }
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(BlockBuffer::kBlock, size - taken));
    const std::size_t got = blocks.Load(taken, want, carried);
    if (got == 0) return;  // the file shrank since it was measured
    const std::int64_t base = taken - static_cast<std::int64_t>(carried);
    std::size_t filled = blocks.Filled();
    for (std::size_t from = 0;;) {
      const std::size_t positions = filled >= kHeaderLength ? filled - kCarry : 0;
      const std::size_t at =
          from + FindRiffWave(blocks.Data() + from, positions - std::min(from, positions));
      if (blocks.Reloaded(taken, want, carried)) {
        filled = blocks.Filled();
        continue;  // the same bytes again, as the file has them now
      }
      if (at >= positions) break;
      const std::int64_t offset = base + static_cast<std::int64_t>(at);
      if (!StillInFile(state.SourceFile, offset + kHeaderLength)) return;
      const std::uint64_t count = sink.Count(offset);
      observer.Found(count);
      observer.Pump();
      sink.Keep(count, offset);
      from = at + 1;
    }
    if (filled <= carried) return;  // nothing of the block is left: the file was cut before it
    taken += static_cast<std::int64_t>(filled - carried);
    carried = std::min(filled, kCarry);
  }
}

}  // namespace

void SearchOriginal(ScanState& state, const std::string& fileName, SearchObserver& observer) {
  Search(SearchMethod::Original, state, fileName, observer);
}

void SearchAlternate(ScanState& state, const std::string& fileName, SearchObserver& observer) {
  Search(SearchMethod::Alternate, state, fileName, observer);
}

void Search(SearchMethod method, ScanState& state, const std::string& fileName,
            SearchObserver& observer) {
  TableSink table(state.Waves);
  SearchInto(method, state, fileName, observer, table, kTableRules);
}

void SearchInto(SearchMethod method, ScanState& state, const std::string& fileName,
                SearchObserver& observer, FindSink& sink, const WalkRules& rules) {
  SearchFile(state, fileName, sink, [&](std::int64_t size) {
    if (method == SearchMethod::Original) {
      Scan(state, size, observer, sink, rules.skipHoles);
    } else {
      WalkAlternate(state, observer, sink, rules.length);
    }
  });
}

}  // namespace tolvane
