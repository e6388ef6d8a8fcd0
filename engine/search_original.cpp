#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/errors.h"
#include "byte_window.h"
#include "decoded_source.h"
#include "helper_threads.h"
#include "io/file_holes.h"
#include "level_window.h"
#include "pattern_scan.h"
#include "search.h"
#include "search_common.h"
#include "table_sink.h"
#include "window_headers.h"

namespace tolvane {
namespace {

// The last 11 bytes of each read are kept in front of the next, so a header
// across the edge of two reads is found exactly once.
constexpr std::size_t kCarry = kHeaderLength - 1;
static_assert(kCarry <= ByteWindow::kMargin);

/// Reads the file front to back up to the size measured at the start (or
/// where a read meets its end, if it shrinks first, or the stop request) and
/// reports each header in the bytes the reads gave. Each read is split
/// between this thread and a helper where a core is free for one, each
/// looking for headers in the half it read.
void Scan(ScanState& state, std::int64_t size, SearchObserver& observer, FindSink& sink,
          bool skipHoles) {
  HelperThreads& threads = HelperThreads::OfRun();
  const HelperThreads::Core walking = threads.ForWalk();
  const FileOrigin file(state.SourceFile, size);
  WindowHeaders headers;
  const LevelWindow reads(file, true, ByteWindow::kBlock, threads,
                          [&](int part, const std::uint8_t* bytes, std::size_t from,
                              std::size_t to) { headers.CollectPart(part, bytes, from, to); });
  WalkWindow& window = reads.Window();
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
    headers.Clear();
    if (window.Read(want, keep) == 0) return;  // shrank since it was measured
    const std::size_t filled = window.Size();
    const std::size_t positions = filled >= kHeaderLength ? filled - kCarry : 0;
    for (const std::size_t at : headers.InOrder(window.Bytes(), filled, positions)) {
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
