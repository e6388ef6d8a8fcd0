#include "search_sounds.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <optional>
#include <span>
#include <tuple>

#include "base/errors.h"
#include "decoded_source.h"
#include "decoded_stream.h"
#include "io/file_holes.h"
#include "read_ahead_window.h"
#include "search_common.h"
#include "signature_scan.h"
#include "split_read_window.h"
#include "walk_signatures.h"
#include "window_candidates.h"
#include "window_source.h"

namespace tolvane {
namespace {

/// What the walks of one deep search share.
struct DeepWalk {
  explicit DeepWalk(const DeepSearch& deep) : search(deep), memory(deep.limits.decoderMemory) {}
  const DeepSearch& search;
  DecoderMemory memory;
  /// Decoded bytes of every stream so far, added to by each walk's
  /// reading thread.
  std::atomic<std::int64_t> spent = 0;
};

/// How far the whole search is, shared by the walks of every level.
struct WalkProgress {
  std::int64_t done = 0;  // bytes of the file searched
  const std::int64_t size;
  std::uint64_t streams = 0;  // streams decoded
  /// The stream of the file's own bytes being decoded, whose decoder's
  /// reading in the file counts as done: one stream can be the whole file.
  const DecodedStream* outermost = nullptr;
};

/// Sets the outermost stream of progress while it lives.
class Outermost {
 public:
  Outermost(WalkProgress& progress, const DecodedStream* stream)
      : progress_(progress), was_(progress.outermost) {
    progress.outermost = stream;
  }
  ~Outermost() { progress_.outermost = was_; }
  Outermost(const Outermost&) = delete;
  Outermost& operator=(const Outermost&) = delete;

 private:
  WalkProgress& progress_;
  const DecodedStream* const was_;
};

/// Which bytes a walk searches: a file's own, or a stream's decoded ones.
struct WalkLevel {
  const ByteOrigin& origin;
  /// The file's holes, which may be passed over unread; null inside a
  /// stream.
  FileHoles* holes;
  /// The streams around these bytes, outermost first.
  const StreamLayers& layers;
  /// null when the search does not decode streams.
  DeepWalk* deep;
  WalkProgress& progress;
};

/// The unpackers whose streams a walk at level looks for: none without a
/// deep search, nor at its deepest level.
const Unpackers* UnpackersAt(const WalkLevel& level) {
  if (level.deep == nullptr ||
      static_cast<int>(level.layers.size()) >= level.deep->search.limits.depth) {
    return nullptr;
  }
  return &level.deep->search.unpackers;
}

/// Formats whose inside repeats their own start (every Ogg page starts
/// "OggS", every MP3 frame with a sync): a find of them is one sound, not
/// one per page.
bool FoundOnceWhole(SoundFormat format) {
  return format == SoundFormat::Ogg || format == SoundFormat::Mp3 || format == SoundFormat::Flac;
}

class SoundWalk {
  /// A file's reads, each made in two halves: 4 MiB, since every read
  /// ends with the walk's thread trying the candidates while the helper
  /// waits, and fewer reads wait less (1 MiB reads took 6 % longer).
  static constexpr std::size_t kFileBlock = 16 * ByteWindow::kBlock;

 public:
  SoundWalk(SearchMethod method, ScanState& state, const WalkLevel& level, SearchObserver& observer,
            FindSink& sink, const Recognizers& recognizers)
      : method_(method),
        state_(state),
        level_(level),
        // A stream's size is known only once it is decoded to its end: its
        // walk goes on until its reads come up short.
        size_(level.holes != nullptr ? level.origin.Size()
                                     : std::numeric_limits<std::int64_t>::max()),
        observer_(observer),
        sink_(sink),
        recognizers_(recognizers),
        signatures_(recognizers, UnpackersAt(level)),
        scan_(signatures_.All()),
        blocks_(level.origin.NewWalkReader()),
        // A file is read in larger blocks than a stream's decoded bytes,
        // of which every level of nesting holds its own.
        block_(level.holes != nullptr ? kFileBlock : ByteWindow::kBlock),
        candidates_(scan_,
                    [this](std::uint32_t signatures, std::span<const std::uint8_t> bytes) {
                      return signatures_.Screened(signatures, bytes);
                    }),
        window_(MakeWindow()),
        source_(level.origin, *window_),
        skipUntil_(recognizers.size(), 0) {}

  /// Returns whether the search goes on: false when the sink or a stop
  /// ended it.
  bool Run() {
    bool goesOn = false;
    try {
      goesOn = Walk();
    } catch (...) {
      DeliverWaiting();
      throw;
    }
    return DeliverWaiting() && goesOn;
  }

 private:
  bool Walk() {
    constexpr std::size_t kCarry = SignatureScan::kLength - 1;
    static_assert(kCarry <= ByteWindow::kMargin);
    while (window_->End() < size_ && !state_.StopRequested) {
      const std::int64_t at = window_->End();
      if (const std::int64_t data =
              level_.holes != nullptr ? level_.holes->SkipHole(at, SignatureScan::kLength) : at;
          data > at) {
        window_->MoveTo(data);
        continue;
      }
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(block_), size_ - window_->End()));
      const std::size_t keep = std::min(window_->Size(), kCarry);
      candidates_.Clear();
      if (window_->Read(want, keep) == 0) break;
      if (level_.holes != nullptr) level_.progress.done = window_->End();
      ReportProgress();
      const std::size_t filled = window_->Size();
      const std::size_t positions = filled >= SignatureScan::kLength ? filled - kCarry : 0;
      if (!ScanWindow(positions)) return false;
    }
    return !state_.StopRequested;
  }

  /// Tries every candidate among the first positions of the window. Returns
  /// whether the search goes on.
  bool ScanWindow(std::size_t positions) {
    const std::uint8_t* const data = window_->Bytes();
    for (std::size_t from = Resumed(); from < positions;) {
      const WindowCandidates::Batch& batch = candidates_.At(data, window_->Size(), from, positions);
      for (const SignatureScan::Match& match : batch.matches) {
        const std::size_t at = batch.from + match.position;
        // Looked at before, or inside the find the alternate walk jumped over.
        if (at < from || at < Resumed()) continue;
        if (!TryCandidate(window_->Start() + static_cast<std::int64_t>(at), match.signatures) ||
            state_.StopRequested) {
          return false;
        }
      }
      from = std::max(batch.looked, Resumed());
    }
    // The alternate walk's next position, or the end of a stream decoded,
    // may lie beyond this window: nothing before it is looked at.
    if (const std::int64_t next = std::max(resumeAt_, decodedUntil_); next > window_->End()) {
      window_->MoveTo(std::min(next, size_));
    }
    return true;
  }

  std::unique_ptr<WalkWindow> MakeWindow() {
    if (level_.holes == nullptr) return std::make_unique<ReadAheadWindow>(*blocks_, block_);
    halves_ = level_.origin.NewReader();
    return std::make_unique<SplitReadWindow>(
        *blocks_, *halves_, block_,
        [this](int part, const std::uint8_t* bytes, std::size_t from, std::size_t to) {
          candidates_.CollectPart(part, bytes, from, to);
        });
  }

  /// Where in the window the alternate walk goes on (0 for the original).
  std::size_t Resumed() const {
    return static_cast<std::size_t>(std::max<std::int64_t>(resumeAt_ - window_->Start(), 0));
  }

  /// Asks the recognizers of the matched signatures, in their order, and
  /// delivers the first sound one of them recognizes. Returns whether the
  /// search goes on.
  bool TryCandidate(std::int64_t offset, std::uint32_t matched) {
    // Its bytes were searched decoded, as the stream they lie in.
    if (offset < decodedUntil_) return true;
    std::uint32_t asked = 0;
    std::uint32_t streams = 0;  // the unpackers matched, as bits
    for (; matched != 0; matched &= matched - 1) {
      const std::size_t index = signatures_.Owner(std::countr_zero(matched));
      if (index >= recognizers_.size()) {
        streams |= 1u << (index - recognizers_.size());
        continue;
      }
      if ((asked >> index & 1) != 0 || offset < skipUntil_[index]) continue;
      asked |= 1u << index;
      const SoundRecognizer& recognizer = *recognizers_[index];
      std::optional<SoundExtent> extent = recognizer.Recognize(source_, offset);
      // A recognizer reading a stream stopped inside it sees it end early.
      if (state_.StopRequested) return false;
      if (!extent) continue;
      if (!DeliverWaiting(offset)) return false;
      if (extent->endsAtNextFind) {
        // Delivered once the next find or stream (or the end) bounds it;
        // the alternate walk goes on after its header to meet that.
        waiting_.emplace(offset, index, std::move(*extent));
        return true;
      }
      return Deliver(offset, index, *extent);
    }
    for (; streams != 0; streams &= streams - 1) {
      const Unpacker& unpacker = *level_.deep->search.unpackers[std::countr_zero(streams)];
      if (const std::unique_ptr<FoundStream> stream =
              unpacker.Find(source_, offset, level_.deep->memory)) {
        return DeliverWaiting(offset) && Descend(*stream);
      }
    }
    return true;
  }

  /// Counts and keeps a find of the recognizer at index; the alternate walk
  /// goes on after its end. Returns whether the search goes on.
  bool Deliver(std::int64_t offset, std::size_t index, const SoundExtent& extent) {
    const SoundFormat format = recognizers_[index]->Format();
    const std::uint64_t count = sink_.Count(offset);
    observer_.Found(count);
    observer_.Pump();
    if (!sink_.Keep(count, Find{offset, format, &extent, &level_.layers, &source_})) return false;
    const std::int64_t end = offset + extent.size;
    if (FoundOnceWhole(format)) skipUntil_[index] = end;
    if (jumps_) {
      sink_.Resuming(end);
      resumeAt_ = end;
    }
    return true;
  }

  /// Delivers the find that waits for its end, cut where a find or stream
  /// at next starts inside it. Returns whether the search goes on.
  bool DeliverWaiting(std::int64_t next = std::numeric_limits<std::int64_t>::max()) {
    if (!waiting_) return true;
    auto [offset, index, extent] = std::move(*waiting_);
    waiting_.reset();
    extent.size = std::min(extent.size, next - offset);
    return Deliver(offset, index, extent);
  }

  /// Searches stream's decoded bytes, one level deeper, and reports it.
  /// Returns whether the search goes on.
  bool Descend(const FoundStream& stream) {
    DeepWalk& deep = *level_.deep;
    const DeepLimits& limits = deep.search.limits;
    StreamLayers layers = level_.layers;
    layers.push_back({stream.Offset(), stream.Codec(), stream.Member()});
    if (const std::optional<StreamEnd> refused = stream.Refused()) {
      sink_.Stream({layers, 0, *refused});
      return true;
    }
    ++level_.progress.streams;
    DecodedStream bytes(stream, level_.origin, source_, limits, deep.spent, deep.memory,
                        state_.StopRequested, [this] { ReportProgress(); });
    const WalkLevel inner{bytes, nullptr, layers, &deep, level_.progress};
    const Outermost outermost(level_.progress,
                              level_.holes != nullptr ? &bytes : level_.progress.outermost);
    bool goesOn = true;
    try {
      goesOn = SoundWalk(method_, state_, inner, observer_, sink_, recognizers_).Run();
    } catch (const OutOfMemoryError&) {
      // A second decoder of its bytes did not fit in the search's memory
      // for decoders: its finds so far stand, and the search goes on after
      // it.
    }
    // The sink has all it wants: nothing more is decoded.
    if (!goesOn && !state_.StopRequested) return false;
    // Its size and verdict are known only now, after the finds inside it.
    const StreamMeasure measure = bytes.Finish();
    decodedUntil_ = std::max(decodedUntil_, measure.inputEnd);
    sink_.Stream({layers, measure.size, measure.end});
    return goesOn && measure.end != StreamEnd::Stopped;
  }

  void ReportProgress() {
    const WalkProgress& progress = level_.progress;
    const std::int64_t done = progress.outermost != nullptr
                                  ? std::max(progress.done, progress.outermost->InputRead())
                                  : progress.done;
    observer_.Progress(done, progress.size, progress.streams);
  }

  const SearchMethod method_;
  const bool jumps_ = method_ == SearchMethod::Alternate;
  ScanState& state_;
  const WalkLevel& level_;
  const std::int64_t size_;
  SearchObserver& observer_;
  FindSink& sink_;
  const Recognizers& recognizers_;
  const WalkSignatures signatures_;
  const SignatureScan scan_;
  const std::unique_ptr<ByteSource> blocks_;  // the walk's own reader
  std::unique_ptr<ByteSource> halves_;        // a file's second one, for its window's helper
  /// The most bytes a read brings.
  const std::size_t block_;
  WindowCandidates candidates_;
  /// The bytes being scanned: a file's read in two halves at once, a
  /// stream's next block read meanwhile.
  const std::unique_ptr<WalkWindow> window_;
  WindowSource source_;
  /// Per recognizer: where its last find that is one whole ends.
  std::vector<std::int64_t> skipUntil_;
  /// The alternate walk's next position.
  std::int64_t resumeAt_ = 0;
  /// Where the last stream decoded at this level ends.
  std::int64_t decodedUntil_ = 0;
  /// A find that nothing bounds but the next find.
  std::optional<std::tuple<std::int64_t, std::size_t, SoundExtent>> waiting_;
};

}  // namespace

void SearchSounds(SearchMethod method, ScanState& state, const std::string& fileName,
                  SearchObserver& observer, FindSink& sink, const Recognizers& recognizers,
                  const DeepSearch* deep) {
  SearchFile(state, fileName, sink, [&](std::int64_t size) {
    const FileOrigin file(state.SourceFile, size);
    const StreamLayers none;
    std::optional<DeepWalk> walk;
    if (deep != nullptr) walk.emplace(*deep);
    WalkProgress progress{0, size};
    FileHoles holes(state.SourceFile);
    const WalkLevel level{file, &holes, none, walk ? &*walk : nullptr, progress};
    SoundWalk(method, state, level, observer, sink, recognizers).Run();
  });
}

}  // namespace tolvane
