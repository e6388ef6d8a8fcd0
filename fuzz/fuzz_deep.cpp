// libFuzzer target: the deep search over any bytes, every unpacker at every
// position, streams inside streams. Whatever the bytes claim, each stream
// stays within its caps and the search's, no find lies deeper than the depth,
// every address reads back to its layers, and the sanitizers stay quiet.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/stream_address.h"
#include "catalog/recognizers.h"
#include "catalog/unpackers.h"
#include "engine/search_sounds.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

/// A file in memory with a path that the core can open.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("deep", 0)) {}
  ~MemoryFile() { ::close(fd_); }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  void Fill(const std::uint8_t* data, std::size_t size) {
    Check(::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, data, size, 0) == static_cast<ssize_t>(size));
  }

 private:
  int fd_;
};

class NoObserver final : public tolvane::SearchObserver {
 public:
  void Found(std::uint64_t) override {}
  void Pump() override {}
};

/// Small caps, so that a stream of a few bytes can reach every one of them.
tolvane::DeepLimits Limits() {
  tolvane::DeepLimits limits;
  limits.depth = 4;
  limits.streamOutput = 1 << 20;
  limits.ratio = 1100;
  limits.ratioFloor = 256 << 10;
  limits.total = 4 << 20;
  limits.totalPerInputByte = 0;  // the total above, whatever the input's size
  return limits;
}

class CheckingSink final : public tolvane::FindSink {
 public:
  void Begin(std::int64_t) override {}
  std::uint64_t Count(std::int64_t) override { return ++count_; }
  bool Keep(std::uint64_t, const tolvane::Find& find) override {
    Check(find.offset >= 0 && find.extent != nullptr && find.extent->size > 0);
    const tolvane::StreamLayers none;
    const tolvane::StreamLayers& layers = find.layers != nullptr ? *find.layers : none;
    Check(static_cast<int>(layers.size()) <= Limits().depth);
    const auto address = tolvane::ParseAddress(tolvane::AddressText(layers, find.offset));
    Check(address && address->offset == find.offset && address->layers == layers);
    return true;
  }
  void Stream(const tolvane::StreamReport& report) override {
    const tolvane::DeepLimits limits = Limits();
    Check(!report.layers.empty() && static_cast<int>(report.layers.size()) <= limits.depth);
    Check(report.size >= 0 && report.size <= limits.streamOutput);
    decoded_ += report.size;
    Check(decoded_ <= limits.total);
  }

 private:
  std::uint64_t count_ = 0;
  std::int64_t decoded_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto recognizers = tolvane::MakeRecognizers(tolvane::FormatSet::All());
  static const tolvane::Unpackers unpackers = tolvane::MakeUnpackers();
  static MemoryFile file;
  file.Fill(data, size);
  const tolvane::DeepSearch deep{unpackers, Limits()};
  for (const auto method : {tolvane::SearchMethod::Original, tolvane::SearchMethod::Alternate}) {
    tolvane::ScanState state;
    NoObserver observer;
    CheckingSink sink;
    tolvane::SearchSounds(method, state, file.Path(), observer, sink, recognizers, &deep);
  }
  return 0;
}
