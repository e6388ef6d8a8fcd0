#include "search_sounds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>

#include "read_ahead_window.h"
#include "search_common.h"
#include "signature_scan.h"

namespace tolvane {
namespace {

/// What a recognizer reads: the search's window where it holds the bytes
/// (a candidate's header nearly always), else a read-ahead of its own, so
/// that a walk through a sound costs one read per block, not per frame.
class WindowSource final : public ByteSource {
 public:
  WindowSource(const CheckedFile& file, std::int64_t size, const ReadAheadWindow& window)
      : file_(file), size_(size), window_(window) {}

  std::int64_t Size() const override { return size_; }

  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    if (count == 0 || pos < 0 || pos >= size_) return 0;
    count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - pos));
    const std::int64_t end = pos + static_cast<std::int64_t>(count);
    if (pos >= window_.Start() && end <= window_.End()) {
      std::memcpy(out, window_.Bytes() + (pos - window_.Start()), count);
      return count;
    }
    if (count >= kAhead) return file_.ReadSomeAt(out, count, pos);
    if (pos < aheadStart_ || end > aheadStart_ + static_cast<std::int64_t>(aheadLength_)) {
      aheadStart_ = pos;
      aheadLength_ = 0;  // a failed read leaves no stale bytes behind
      aheadLength_ = file_.ReadSomeAt(
          ahead_.get(), static_cast<std::size_t>(std::min<std::int64_t>(kAhead, size_ - pos)), pos);
    }
    const auto skip = static_cast<std::size_t>(pos - aheadStart_);
    const std::size_t got = std::min(count, aheadLength_ - std::min(skip, aheadLength_));
    std::memcpy(out, ahead_.get() + skip, got);
    return got;
  }

 private:
  static constexpr std::size_t kAhead = 64 * 1024;

  const CheckedFile& file_;
  const std::int64_t size_;
  const ReadAheadWindow& window_;
  std::unique_ptr<std::uint8_t[]> ahead_ = std::make_unique<std::uint8_t[]>(kAhead);
  std::int64_t aheadStart_ = 0;
  std::size_t aheadLength_ = 0;
};

/// Formats whose inside repeats their own start (every Ogg page starts
/// "OggS", every MP3 frame with a sync): a find of them is one sound, not
/// one per page.
bool FoundOnceWhole(SoundFormat format) {
  return format == SoundFormat::Ogg || format == SoundFormat::Mp3 || format == SoundFormat::Flac;
}

class SoundWalk {
 public:
  SoundWalk(SearchMethod method, ScanState& state, std::int64_t size, SearchObserver& observer,
            FindSink& sink, const Recognizers& recognizers)
      : jumps_(method == SearchMethod::Alternate),
        state_(state),
        size_(size),
        observer_(observer),
        sink_(sink),
        recognizers_(recognizers),
        scan_(Signatures()),
        window_(state.SourceFile, kBlock),
        source_(state.SourceFile, size, window_),
        skipUntil_(recognizers.size(), 0) {}

  void Run() {
    try {
      Walk();
    } catch (...) {
      DeliverWaiting();
      throw;
    }
    DeliverWaiting();
  }

 private:
  void Walk() {
    constexpr std::size_t kCarry = SignatureScan::kLength - 1;
    static_assert(kCarry <= ByteWindow::kMargin);
    while (window_.End() < size_ && !state_.StopRequested) {
      const std::int64_t at = window_.End();
      if (const std::int64_t data = state_.SourceFile.SkipHole(at, SignatureScan::kLength);
          data > at) {
        window_.MoveTo(data);
        continue;
      }
      const auto want =
          static_cast<std::size_t>(std::min<std::int64_t>(kBlock, size_ - window_.End()));
      const std::size_t keep = std::min(window_.Size(), kCarry);
      if (window_.Read(want, keep) == 0) return;
      const std::size_t filled = window_.Size();
      const std::size_t positions = filled >= SignatureScan::kLength ? filled - kCarry : 0;
      if (!ScanWindow(positions)) return;
    }
  }

  /// Tries every candidate among the first positions of the window. Returns
  /// whether the search goes on.
  bool ScanWindow(std::size_t positions) {
    const std::uint8_t* const data = window_.Bytes();
    for (std::size_t from = Resumed(); from < positions;) {
      matches_.clear();
      const std::size_t looked =
          from + scan_.Collect(data + from, positions - from, matches_, kBatch);
      for (const SignatureScan::Match& match : matches_) {
        const std::size_t at = from + match.position;
        if (at < Resumed()) continue;  // inside the find the alternate walk jumped over
        if (!TryCandidate(window_.Start() + static_cast<std::int64_t>(at), match.signatures) ||
            state_.StopRequested) {
          return false;
        }
      }
      from = std::max(looked, Resumed());
    }
    // The alternate walk's next position may lie beyond this window.
    if (resumeAt_ > window_.End()) window_.MoveTo(std::min(resumeAt_, size_));
    return true;
  }

  /// Where in the window the alternate walk goes on (0 for the original).
  std::size_t Resumed() const {
    return static_cast<std::size_t>(std::max<std::int64_t>(resumeAt_ - window_.Start(), 0));
  }

  /// Asks the recognizers of the matched signatures, in their order, and
  /// delivers the first sound one of them recognizes. Returns whether the
  /// search goes on.
  bool TryCandidate(std::int64_t offset, std::uint32_t matched) {
    std::uint32_t asked = 0;
    for (; matched != 0; matched &= matched - 1) {
      const std::size_t index = owner_[std::countr_zero(matched)];
      if ((asked >> index & 1) != 0 || offset < skipUntil_[index]) continue;
      asked |= 1u << index;
      const SoundRecognizer& recognizer = *recognizers_[index];
      std::optional<SoundExtent> extent = recognizer.Recognize(source_, offset);
      if (!extent) continue;
      if (!DeliverWaiting(offset)) return false;
      if (extent->endsAtNextFind) {
        // Delivered once the next find (or the end) bounds it; the
        // alternate walk goes on after its header to meet that find.
        waiting_.emplace(offset, index, std::move(*extent));
        return true;
      }
      return Deliver(offset, index, *extent);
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
    if (!sink_.Keep(count, Find{offset, format, &extent})) return false;
    const std::int64_t end = offset + extent.size;
    if (FoundOnceWhole(format)) skipUntil_[index] = end;
    if (jumps_) {
      sink_.Resuming(end);
      resumeAt_ = end;
    }
    return true;
  }

  /// Delivers the find that waits for its end, cut where a find at next
  /// starts inside it. Returns whether the search goes on.
  bool DeliverWaiting(std::int64_t next = std::numeric_limits<std::int64_t>::max()) {
    if (!waiting_) return true;
    auto [offset, index, extent] = std::move(*waiting_);
    waiting_.reset();
    extent.size = std::min(extent.size, next - offset);
    return Deliver(offset, index, extent);
  }

  /// Every signature of every recognizer, noting whose it is.
  std::vector<Signature> Signatures() {
    std::vector<Signature> all;
    for (std::size_t index = 0; index < recognizers_.size(); ++index) {
      for (const Signature& signature : recognizers_[index]->Signatures()) {
        all.push_back(signature);
        owner_.push_back(index);
      }
    }
    return all;
  }

  const bool jumps_;
  ScanState& state_;
  const std::int64_t size_;
  SearchObserver& observer_;
  FindSink& sink_;
  const Recognizers& recognizers_;
  std::vector<std::size_t> owner_;  // filled by Signatures(), before scan_
  const SignatureScan scan_;
  /// Four of the classic searches' blocks a read: measured a tenth faster
  /// than one with the read ahead (fewer hand-overs), and still a few MiB
  /// for both windows.
  static constexpr std::size_t kBlock = 4 * ByteWindow::kBlock;
  /// The file's bytes, the next block read while this one is scanned.
  ReadAheadWindow window_;
  WindowSource source_;
  /// Per recognizer: where its last find that is one whole ends.
  std::vector<std::int64_t> skipUntil_;
  /// The alternate walk's next position.
  std::int64_t resumeAt_ = 0;
  /// A find that nothing bounds but the next find.
  std::optional<std::tuple<std::int64_t, std::size_t, SoundExtent>> waiting_;
  /// The candidates of the part of the window being looked at.
  static constexpr std::size_t kBatch = 1024;
  std::vector<SignatureScan::Match> matches_;
};

}  // namespace

void SearchSounds(SearchMethod method, ScanState& state, const std::string& fileName,
                  SearchObserver& observer, FindSink& sink, const Recognizers& recognizers) {
  SearchFile(state, fileName, sink, [&](std::int64_t size) {
    SoundWalk(method, state, size, observer, sink, recognizers).Run();
  });
}

}  // namespace tolvane
