#include <algorithm>
#include <cstdint>
#include <cstring>

#include "block_buffer.h"
#include "errors.h"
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

/// Reads the file block by block up to the size measured at the start (or
/// its end, if it shrinks first, or the stop request) and reports each header.
void Scan(ScanState& state, std::int64_t size, SearchObserver& observer, FindSink& sink,
          bool skipHoles) {
  const BlockBuffer buffer;
  std::uint8_t* const block = buffer.Block();
  std::int64_t taken = 0;  // bytes of the file read so far
  std::size_t carried = 0;
  while (taken < size && !state.StopRequested) {
    // Disk images and the like are mostly holes. A run of zeros longer than
    // a length field holds no byte of any header, so what was carried before
    // it can join nothing after it.
    if (skipHoles) {
      if (const std::int64_t data = state.SourceFile.SkipHole(kHeaderLength); data > taken) {
        taken = data;
        carried = 0;
        continue;
      }
    }
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(BlockBuffer::kBlock, size - taken));
    const std::size_t got = state.SourceFile.ReadSome(block, want);
    if (got == 0) return;  // the file shrank since it was measured
    const std::uint8_t* const data = block - carried;
    const std::size_t filled = carried + got;
    const std::int64_t base = taken - static_cast<std::int64_t>(carried);
    const std::size_t positions = filled >= kHeaderLength ? filled - kCarry : 0;
    for (std::size_t at = FindRiffWave(data, positions); at < positions;
         at += 1 + FindRiffWave(data + at + 1, positions - at - 1)) {
      const std::int64_t offset = base + static_cast<std::int64_t>(at);
      if (!StillInFile(state.SourceFile, offset + kHeaderLength)) return;
      const std::uint64_t count = sink.Count(offset);
      observer.Found(count);
      observer.Pump();
      sink.Keep(count, offset);
    }
    taken += static_cast<std::int64_t>(got);
    carried = std::min(filled, kCarry);
    std::memmove(block - carried, data + filled - carried, carried);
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
