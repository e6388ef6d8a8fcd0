// libFuzzer target: both fast searches, and extraction of what they found,
// must agree with the literal models on any input. The first bytes of an
// input steer the run: how far into a block the file starts (so that short
// inputs reach block edges), the pump that requests a stop, and a byte that
// cannot be read.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors.h"
#include "engine/byte_window.h"
#include "engine/search.h"
#include "io/sys_calls.h"
#include "plugin/throttled_observer.h"
#include "save/extract_chunk.h"
#include "support/reference_model.h"

namespace {

using tolvane::ScanState;

/// A file in memory with a path that the core can open.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : fd_(::memfd_create(name, 0)) {}
  ~MemoryFile() { ::close(fd_); }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  void Fill(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  }
  std::vector<std::uint8_t> Contents() const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)));
    if (::pread(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) std::abort();
    return bytes;
  }

 private:
  int fd_;
};

class LiteralObserver final : public tolvane::SearchObserver {
 public:
  LiteralObserver(ScanState& state, std::uint64_t stopAtPump) : state_(state), stopAtPump_(stopAtPump) {}
  void Found(std::uint64_t count) override { found.push_back(count); }
  void Pump() override {
    if (++pumps_ == stopAtPump_) state_.StopRequested = true;
  }
  std::vector<std::uint64_t> found;

 private:
  ScanState& state_;
  std::uint64_t stopAtPump_;
  std::uint64_t pumps_ = 0;
};

/// The one file offset whose reads fail with EIO (-1: none).
off_t badByte = -1;

ssize_t FaultyPread(int fd, void* buffer, std::size_t count, off_t at) {
  if (badByte >= at && badByte < at + static_cast<off_t>(count)) {
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buffer, count, at);
}

class BatchObserver final : public tolvane::ThrottledObserver {
 public:
  explicit BatchObserver(std::size_t stride) : ThrottledObserver(stride) {}
  std::vector<std::uint64_t> found;

 private:
  void OnFound(std::uint64_t count) override { found.push_back(count); }
  void OnPump() override {}
};

void Check(bool condition) {
  if (!condition) std::abort();
}

/// Runs one search and compares it with the model outcome. With a bad byte
/// the search may instead end with EIO, having made a prefix of the model's
/// finds: an unreadable byte never changes a find, only where the walk ends.
template <class Observer>
void CompareSearch(tolvane::SearchMethod method, const std::string& path, Observer& observer,
                   const tolvane::model::Outcome& expected, ScanState& state) {
  bool overflow = false;
  std::optional<int> ioError;
  state.StopRequested = false;
  try {
    tolvane::Search(method, state, path, observer);
  } catch (const tolvane::OverflowError&) {
    overflow = true;
  } catch (const tolvane::IoError& error) {
    ioError = error.Code();
  }
  Check(!state.SourceFile.IsOpen());
  const int stored = std::min<int>(state.Waves.WaveCount(), tolvane::MaxWaves);
  if (badByte >= 0 && ioError == 1000 + EIO) {
    Check(state.Waves.WaveCount() <= expected.finds.size());
    for (int n = 1; n <= stored; ++n) Check(state.Waves.WavePositions(n) == expected.finds[n - 1]);
    return;
  }
  Check(overflow == expected.overflow && ioError == expected.ioError);
  Check(state.Waves.WaveCount() == expected.waveCount);
  Check(observer.found == expected.foundCalls);
  for (int n = 1; n <= stored; ++n) Check(state.Waves.WavePositions(n) == expected.finds[n - 1]);
}

/// What extraction must write for the chunk at offset, or nullopt if it must fail.
std::optional<std::vector<std::uint8_t>> ExpectedChunk(const std::vector<std::uint8_t>& bytes,
                                                       std::int32_t offset) {
  const auto at = static_cast<std::size_t>(offset);
  if (at + 8 > bytes.size()) return std::nullopt;
  std::int32_t length = 0;
  std::memcpy(&length, bytes.data() + at + 4, 4);
  if (length < 0 || at + 8 + static_cast<std::size_t>(length) > bytes.size()) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                   bytes.begin() + static_cast<long>(at + 8 + static_cast<std::size_t>(length)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile source("source");
  static MemoryFile dest("dest");
  constexpr std::size_t kSteering = 4;
  if (size < kSteering) return 0;
  // Zeros in front put the input's bytes across a block edge; they hold no find.
  constexpr std::size_t kBlock = tolvane::ByteWindow::kBlock;
  const std::size_t leads[] = {0, 0, kBlock - 64, kBlock - 7, 2 * kBlock - 300};
  // A negative length can send the walk over the same bytes 65535 times;
  // inputs whose walk is that long teach nothing new and stall the fuzzer.
  constexpr std::uint64_t kPumpBudget = 1 << 16;
  std::vector<std::uint8_t> bytes(leads[data[0] % std::size(leads)], 0);
  const std::uint64_t stopAtPump = data[1] | std::uint64_t{data[2]} << 8;
  bytes.insert(bytes.end(), data + kSteering, data + size);
  source.Fill(bytes.data(), bytes.size());

  const auto original = tolvane::model::Original(bytes);
  const auto alternate = tolvane::model::Alternate(bytes, kPumpBudget);
  if (alternate.pumps >= kPumpBudget) return 0;
  const auto stopped = tolvane::model::Alternate(bytes, stopAtPump);
  ScanState state;
  LiteralObserver literal(state, 0);
  CompareSearch(tolvane::SearchMethod::Original, source.Path(), literal, original, state);
  BatchObserver batched(1 + size % 13);
  CompareSearch(tolvane::SearchMethod::Alternate, source.Path(), batched, alternate, state);
  LiteralObserver stopping(state, stopAtPump);
  CompareSearch(tolvane::SearchMethod::Alternate, source.Path(), stopping, stopped, state);
  {
    badByte = data[3] == 0 || bytes.empty() ? -1 : static_cast<off_t>((data[3] * 7919U) % bytes.size());
    tolvane::sys::Calls calls = tolvane::sys::Active();
    calls.pread = &FaultyPread;
    const tolvane::sys::ScopedSysCalls faults(calls);
    LiteralObserver faulty(state, 0);
    CompareSearch(tolvane::SearchMethod::Alternate, source.Path(), faulty, alternate, state);
    LiteralObserver faultyOriginal(state, 0);
    CompareSearch(tolvane::SearchMethod::Original, source.Path(), faultyOriginal, original, state);
    badByte = -1;
  }
  // The table as the plain alternate search leaves it, for the extractions.
  BatchObserver again(1 + size % 13);
  CompareSearch(tolvane::SearchMethod::Alternate, source.Path(), again, alternate, state);

  const int stored = std::min<int>(state.Waves.WaveCount(), 8);
  for (int n = 1; n <= stored; ++n) {
    const auto expected = ExpectedChunk(bytes, state.Waves.WavePositions(n));
    try {
      tolvane::ExtractChunk(state, source.Path(), n, dest.Path());
      Check(expected && dest.Contents() == *expected);
    } catch (const tolvane::Error&) {
      Check(!expected);
    }
    Check(!state.SourceFile.IsOpen());
    Check(source.Contents() == bytes);
  }
  return 0;
}
