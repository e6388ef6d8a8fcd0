// One level's walk of a sound search: through a file's own bytes or a
// stream's decoded ones, every candidate of the prefilter handed to the
// owners of the signatures it matched, finds delivered to the sink, and
// streams gone into one level deeper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "helper_threads.h"
#include "level_window.h"
#include "plugin/find_sink.h"
#include "plugin/search_observer.h"
#include "scan_state.h"
#include "search.h"
#include "search_sounds.h"
#include "signature_scan.h"
#include "waiting_find.h"
#include "walk_level.h"
#include "walk_signatures.h"
#include "window_candidates.h"
#include "window_source.h"

namespace tolvane {

class SoundWalk {
 public:
  /// A walk of level's bytes; everything given outlives it.
  SoundWalk(SearchMethod method, ScanState& state, const WalkLevel& level, SearchObserver& observer,
            FindSink& sink, const Recognizers& recognizers, HelperThreads& threads);

  /// Walks to the end of the level's bytes, or a stop. Returns whether the
  /// search goes on: false when the sink or a stop ended it. A find that
  /// waits for its end is delivered also when the walk ends with an error.
  bool Run();

 private:
  bool Walk();
  /// Tries every candidate among the first positions of the window. Returns
  /// whether the search goes on.
  bool ScanWindow(std::size_t positions);
  /// Where in the window the alternate walk goes on (0 for the original).
  std::size_t Resumed() const;
  /// Asks the recognizers of the matched signatures, in their order, and
  /// delivers the first sound one of them recognizes; else the unpackers,
  /// and goes into the first stream one of them finds. Returns whether the
  /// search goes on.
  bool TryCandidate(std::int64_t offset, SignatureBits matched);
  /// A recognizer's answer at a candidate.
  struct Answer {
    std::size_t recognizer;
    SoundExtent extent;
  };
  /// Counts and keeps a find of the recognizer at index; the alternate walk
  /// goes on after its end. Returns whether the search goes on.
  bool Deliver(std::int64_t offset, std::size_t index, const SoundExtent& extent);
  /// Counts and keeps one find. Returns whether the search goes on.
  bool Keep(std::int64_t offset, SoundFormat format, const SoundExtent& extent);
  /// Delivers the sounds that directories at offset list (SoundExtent::
  /// onlyInner), of every format in the order of their offsets; inside
  /// each, its format's candidates are passed over. Returns whether the
  /// search goes on.
  bool DeliverDirectories(std::int64_t offset, const std::vector<Answer>& directories);
  /// The alternate walk goes on at end, past a find.
  void ResumeAfter(std::int64_t end);
  /// Delivers the find that waits for its end, cut where a find or stream
  /// at next starts inside it. Returns whether the search goes on.
  bool DeliverWaiting(std::int64_t next = std::numeric_limits<std::int64_t>::max());
  /// Searches stream's decoded bytes, one level deeper. Returns whether the
  /// search goes on.
  bool Descend(const FoundStream& stream);
  void ReportProgress();

  const SearchMethod method_;
  const bool jumps_ = method_ == SearchMethod::Alternate;
  ScanState& state_;
  const WalkLevel& level_;
  /// Where the level's bytes end: a stream's size is known only once it is
  /// decoded to its end, so its walk goes on until its reads come up short.
  const std::int64_t size_;
  SearchObserver& observer_;
  FindSink& sink_;
  const Recognizers& recognizers_;
  HelperThreads& threads_;
  const WalkSignatures signatures_;
  const SignatureScan scan_;
  WindowCandidates candidates_;
  /// The bytes being scanned.
  const LevelWindow window_;
  WindowSource source_;
  /// Per recognizer: where its last find that is one whole ends.
  std::vector<std::int64_t> skipUntil_;
  /// The alternate walk's next position.
  std::int64_t resumeAt_ = 0;
  /// Where the last stream decoded at this level ends.
  std::int64_t decodedUntil_ = 0;
  /// Where the farthest find delivered at this level ends.
  std::int64_t deliveredUntil_ = 0;
  WaitingFind waiting_;
};

}  // namespace tolvane
