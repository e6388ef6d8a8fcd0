#include "sound_walk.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>

#include "stream_descent.h"

namespace tolvane {
namespace {

/// Formats whose inside repeats their own start (every Ogg page starts
/// "OggS", every MP3 frame with a sync): a find of them is one sound, not
/// one per page.
bool FoundOnceWhole(SoundFormat format) {
  return format == SoundFormat::Ogg || format == SoundFormat::Mp3 || format == SoundFormat::Flac;
}

}  // namespace

SoundWalk::SoundWalk(SearchMethod method, ScanState& state, const WalkLevel& level,
                     SearchObserver& observer, FindSink& sink, const Recognizers& recognizers,
                     HelperThreads& threads)
    : method_(method),
      state_(state),
      level_(level),
      size_(level.InFile() ? level.origin.Size() : std::numeric_limits<std::int64_t>::max()),
      observer_(observer),
      sink_(sink),
      recognizers_(recognizers),
      threads_(threads),
      signatures_(recognizers, UnpackersAt(level)),
      scan_(signatures_.All()),
      candidates_(scan_,
                  [this](SignatureBits signatures, std::span<const std::uint8_t> bytes) {
                    return signatures_.Screened(signatures, bytes);
                  }),
      // Every level of nesting holds a window of its own: a stream's are
      // smaller than a file's.
      window_(level.origin, level.InFile(),
              level.InFile() ? LevelWindow::kFileBlock : ByteWindow::kBlock, threads,
              [this](int part, const std::uint8_t* bytes, std::size_t from, std::size_t to) {
                candidates_.CollectPart(part, bytes, from, to);
              }),
      source_(level.origin, window_.Window()),
      skipUntil_(recognizers.size(), 0) {}

bool SoundWalk::Run() {
  bool goesOn = false;
  try {
    goesOn = Walk();
  } catch (...) {
    DeliverWaiting();
    throw;
  }
  return DeliverWaiting() && goesOn;
}

bool SoundWalk::Walk() {
  constexpr std::size_t kCarry = SignatureScan::kLength - 1;
  static_assert(kCarry <= ByteWindow::kMargin);
  WalkWindow& window = window_.Window();
  while (window.End() < size_ && !state_.StopRequested) {
    const std::int64_t at = window.End();
    if (const std::int64_t data =
            level_.InFile() ? level_.holes->SkipHole(at, SignatureScan::kLength) : at;
        data > at) {
      window.MoveTo(data);
      continue;
    }
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(window_.Block()), size_ - window.End()));
    const std::size_t keep = std::min(window.Size(), kCarry);
    candidates_.Clear();
    if (window.Read(want, keep) == 0) break;
    level_.origin.LetGo(waiting_.ReadFrom(window.Start()));
    if (level_.InFile()) level_.progress.done = window.End();
    ReportProgress();
    const std::size_t filled = window.Size();
    const std::size_t positions = filled >= SignatureScan::kLength ? filled - kCarry : 0;
    if (!ScanWindow(positions)) return false;
  }
  return !state_.StopRequested;
}

bool SoundWalk::ScanWindow(std::size_t positions) {
  WalkWindow& window = window_.Window();
  const std::uint8_t* const data = window.Bytes();
  for (std::size_t from = Resumed(); from < positions;) {
    const WindowCandidates::Batch& batch = candidates_.At(data, window.Size(), from, positions);
    for (const SignatureScan::Match& match : batch.matches) {
      const std::size_t at = batch.from + match.position;
      // Looked at before, or inside the find the alternate walk jumped over.
      if (at < from || at < Resumed()) continue;
      if (!TryCandidate(window.Start() + static_cast<std::int64_t>(at), match.signatures) ||
          state_.StopRequested) {
        return false;
      }
    }
    from = std::max(batch.looked, Resumed());
  }
  // The alternate walk's next position, or the end of a stream decoded,
  // may lie beyond this window: nothing before it is looked at.
  if (const std::int64_t next = std::max(resumeAt_, decodedUntil_); next > window.End()) {
    window.MoveTo(std::min(next, size_));
  }
  return true;
}

std::size_t SoundWalk::Resumed() const {
  return static_cast<std::size_t>(
      std::max<std::int64_t>(resumeAt_ - window_.Window().Start(), 0));
}

bool SoundWalk::TryCandidate(std::int64_t offset, SignatureBits matched) {
  // Its bytes were searched decoded, as the stream they lie in.
  if (offset < decodedUntil_) return true;
  const CandidateOwners owners = signatures_.OwnersOf(matched);
  std::vector<Answer> directories;
  for (OwnerBits asked = owners.recognizers; asked != 0; asked &= asked - 1) {
    const auto index = static_cast<std::size_t>(std::countr_zero(asked));
    if (offset < skipUntil_[index]) continue;
    std::optional<SoundExtent> extent = recognizers_[index]->Recognize(source_, offset);
    // A recognizer reading a stream stopped inside it sees it end early.
    if (state_.StopRequested) return false;
    if (!extent) continue;
    const std::int64_t start = offset - extent->lead;
    // Its header lies among bytes that are a find already, or were
    // searched decoded as a stream.
    if (extent->lead > 0 && start < std::max({deliveredUntil_, decodedUntil_, waiting_.NextStart()})) {
      continue;
    }
    if (!DeliverWaiting(start)) return false;
    if (extent->onlyInner) {
      // The same bytes may be the directory of sounds of other formats too
      // (a WAD's music beside its digital sounds).
      directories.push_back({index, std::move(*extent)});
      continue;
    }
    if (!directories.empty()) continue;  // a directory's start is no sound
    if (extent->endsAtNextFind) {
      // Delivered once the next find or stream (or the end) bounds it;
      // the alternate walk goes on after its header to meet that.
      waiting_.Hold({start, index, std::move(*extent)});
      return true;
    }
    return Deliver(start, index, *extent);
  }
  if (!directories.empty()) return DeliverDirectories(offset, directories);
  for (OwnerBits asked = owners.unpackers; asked != 0; asked &= asked - 1) {
    const Unpacker& unpacker = *level_.deep->search.unpackers[std::countr_zero(asked)];
    if (const std::unique_ptr<FoundStream> stream =
            unpacker.Find(source_, offset, *level_.decoders)) {
      return DeliverWaiting(offset) && Descend(*stream);
    }
  }
  return true;
}

bool SoundWalk::Deliver(std::int64_t offset, std::size_t index, const SoundExtent& extent) {
  const SoundFormat format = recognizers_[index]->Format();
  if (!Keep(offset, format, extent)) return false;
  // A bank's samples, each a find of its bytes inside it, after it.
  for (const InnerSound& inner : extent.inner) {
    if (!Keep(offset + inner.at, format, inner.extent)) return false;
  }
  const std::int64_t end = offset + extent.size;
  if (FoundOnceWhole(format)) skipUntil_[index] = end;
  ResumeAfter(end);
  return true;
}

void SoundWalk::ResumeAfter(std::int64_t end) {
  if (!jumps_) return;
  sink_.Resuming(end);
  resumeAt_ = end;
}

bool SoundWalk::Keep(std::int64_t offset, SoundFormat format, const SoundExtent& extent) {
  deliveredUntil_ = std::max(deliveredUntil_, offset + extent.size);
  const std::uint64_t count = sink_.Count(offset);
  observer_.Found(count);
  observer_.Pump();
  return sink_.Keep(count, Find{offset, format, &extent, &level_.layers, &source_});
}

bool SoundWalk::DeliverDirectories(std::int64_t offset, const std::vector<Answer>& directories) {
  // Their sounds in the order of their offsets, whatever their formats.
  struct Listed {
    std::int64_t at;
    SoundFormat format;
    const SoundExtent* extent;
  };
  std::vector<Listed> listed;
  std::int64_t end = offset;
  for (const Answer& answer : directories) {
    const SoundFormat format = recognizers_[answer.recognizer]->Format();
    for (const InnerSound& inner : answer.extent.inner) {
      listed.push_back({offset + inner.at, format, &inner.extent});
    }
    end = std::max(end, offset + answer.extent.size);
    skipUntil_[answer.recognizer] = offset + answer.extent.size;
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Listed& a, const Listed& b) { return a.at < b.at; });
  for (const Listed& sound : listed) {
    if (!Keep(sound.at, sound.format, *sound.extent)) return false;
  }
  ResumeAfter(end);
  return true;
}

bool SoundWalk::DeliverWaiting(std::int64_t next) {
  const std::optional<WaitingFind::Held> find = waiting_.TakeBefore(next);
  return !find || Deliver(find->offset, find->recognizer, find->extent);
}

bool SoundWalk::Descend(const FoundStream& stream) {
  const Descent descent = DescendInto(
      stream, level_, source_, state_, sink_, [this] { ReportProgress(); },
      [this](const WalkLevel& inner) {
        return SoundWalk(method_, state_, inner, observer_, sink_, recognizers_, threads_).Run();
      });
  decodedUntil_ = std::max(decodedUntil_, descent.inputEnd);
  return descent.goesOn;
}

void SoundWalk::ReportProgress() {
  const WalkProgress& progress = level_.progress;
  const std::int64_t done = progress.outermost != nullptr
                                ? std::max(progress.done, progress.outermost->InputRead())
                                : progress.done;
  observer_.Progress(done, progress.size, progress.streams);
}

}  // namespace tolvane
