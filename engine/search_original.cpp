#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/errors.h"
#include "byte_window.h"
#include "io/file_holes.h"
#include "pattern_scan.h"
#include "search.h"
#include "search_common.h"
#include "table_sink.h"

namespace tolvane {
namespace {

// The last 11 bytes of each read are kept in front of the next, so a header
// across the edge of two reads is found exactly once.
constexpr std::size_t kCarry = kHeaderLength - 1;
static_assert(kCarry <= ByteWindow::kMargin);

/// Reads the file front to back up to the size measured at the start (or
/// where a read meets its end, if it shrinks first, or the stop request) and
/// reports each header in the bytes the reads gave.
void Scan(ScanState& state, std::int64_t size, SearchObserver& observer, FindSink& sink,
          bool skipHoles) {
  ByteWindow window;
  FileHoles holes(state.SourceFile);
  while (window.End() < size && !state.StopRequested) {
    // Disk images and the like are mostly holes. A run of zeros longer than
    // a length field holds no byte of any header, so what was kept before it
    // can join nothing after it.
    if (skipHoles) {
      const std::int64_t at = window.End();
      if (const std::int64_t data = holes.SkipHole(at, kHeaderLength); data > at) {
        window.MoveTo(data);  // empty: it keeps nothing
        continue;
      }
    }
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(ByteWindow::kBlock, size - window.End()));
    const std::size_t keep = std::min(window.Size(), kCarry);
    if (window.Read(state.SourceFile, want, keep) == 0) return;  // shrank since it was measured
    const std::uint8_t* const data = window.Bytes();
    const std::size_t filled = window.Size();
    const std::size_t positions = filled >= kHeaderLength ? filled - kCarry : 0;
    for (std::size_t at = FindRiffWave(data, positions); at < positions;
         at += 1 + FindRiffWave(data + at + 1, positions - at - 1)) {
      const std::int64_t offset = window.Start() + static_cast<std::int64_t>(at);
      const std::uint64_t count = sink.Count(offset);
      observer.Found(count);
      observer.Pump();
      if (!sink.Keep(count, Find{.offset = offset})) return;
    }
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
                SearchObserver& observer, FindSink& sink, const SearchRules& rules) {
  SearchFile(state, fileName, sink, [&](std::int64_t size) {
    if (method == SearchMethod::Original) {
      Scan(state, size, observer, sink, rules.skipHoles);
    } else {
      WalkAlternate(state, size, observer, sink, rules.length);
    }
  });
}

}  // namespace tolvane
