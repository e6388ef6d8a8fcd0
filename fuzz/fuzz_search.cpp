// libFuzzer target: both fast searches, and extraction of what they found,
// must agree with the literal models on any input.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scan/errors.h"
#include "scan/extract_chunk.h"
#include "scan/search.h"
#include "scan/throttled_observer.h"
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
  void Found(std::uint16_t count) override { found.push_back(count); }
  void Pump() override {}
  std::vector<std::uint16_t> found;
};

class BatchObserver final : public tolvane::ThrottledObserver {
 public:
  explicit BatchObserver(std::size_t stride) : ThrottledObserver(stride) {}
  std::vector<std::uint16_t> found;

 private:
  void OnFound(std::uint16_t count) override { found.push_back(count); }
  void OnPump() override {}
};

void Check(bool condition) {
  if (!condition) std::abort();
}

/// Runs one search and compares it with the model outcome.
template <class Observer>
void CompareSearch(tolvane::SearchMethod method, const std::string& path, Observer& observer,
                   const tolvane::model::Outcome& expected, ScanState& state) {
  bool overflow = false;
  std::optional<int> ioError;
  try {
    tolvane::Search(method, state, path, observer);
  } catch (const tolvane::OverflowError&) {
    overflow = true;
  } catch (const tolvane::IoError& error) {
    ioError = error.Code();
  }
  Check(!state.SourceFile.IsOpen());
  Check(overflow == expected.overflow && ioError == expected.ioError);
  Check(state.Waves.WaveCount() == expected.waveCount);
  Check(observer.found == expected.foundCalls);
  const int stored = std::min<int>(state.Waves.WaveCount(), tolvane::MaxWaves);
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
  source.Fill(data, size);
  const std::vector<std::uint8_t> bytes(data, data + size);

  const auto original = tolvane::model::Original(bytes);
  const auto alternate = tolvane::model::Alternate(bytes);
  ScanState state;
  LiteralObserver literal;
  CompareSearch(tolvane::SearchMethod::Original, source.Path(), literal, original, state);
  BatchObserver batched(1 + size % 13);
  CompareSearch(tolvane::SearchMethod::Alternate, source.Path(), batched, alternate, state);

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
