#include "mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <limits>

namespace tolvane {
namespace {

/// A mapping the SIGBUS handler answers for. The handler only reads and
/// sets these lock-free atomics, which is safe inside a signal handler.
struct Watched {
  std::atomic<bool> inUse{false};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};

// Mappings alive at once: one per running search is the need.
Watched watched[16];
std::uintptr_t pageSize = 4096;
struct sigaction previousAction;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Watched& mapping : watched) {
    if (at < mapping.begin.load() || at >= mapping.end.load()) continue;
    // Zeros in place of the page that could not be read; the access that
    // faulted is made again on return and reads them.
    void* const page = reinterpret_cast<void*>(at & ~(pageSize - 1));
    if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      mapping.faulted.store(true);
      return;
    }
    break;
  }
  // Not a fault of ours: as if this handler were not there.
  if ((previousAction.sa_flags & SA_SIGINFO) != 0) {
    previousAction.sa_sigaction(signal, info, context);
  } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    previousAction.sa_handler(signal);
  } else {
    // Ends the program as it would have ended: the signal is pending until
    // this handler returns.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &standard, nullptr);
    ::raise(signal);
  }
}

bool InstallHandler() {
  pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = &OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGBUS, &action, &previousAction) == 0;
}

int TakeSlot() {
  static const bool installed = InstallHandler();
  if (!installed) return -1;
  for (int slot = 0; slot < static_cast<int>(std::size(watched)); ++slot) {
    bool expected = false;
    if (watched[slot].inUse.compare_exchange_strong(expected, true)) return slot;
  }
  return -1;
}

}  // namespace

MappedFile::MappedFile(const CheckedFile& file, std::int64_t size) noexcept {
  if (size <= 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max()) {
    return;
  }
  slot_ = TakeSlot();
  if (slot_ < 0) return;
  length_ = static_cast<std::size_t>(size);
  data_ = static_cast<const std::uint8_t*>(file.MapForReading(length_));
  if (data_ == nullptr) {
    Release();
    return;
  }
  Watched& mapping = watched[slot_];
  mapping.faulted.store(false);
  mapping.end.store(reinterpret_cast<std::uintptr_t>(data_) + length_);
  mapping.begin.store(reinterpret_cast<std::uintptr_t>(data_));
}

MappedFile::~MappedFile() { Release(); }

bool MappedFile::Faulted() const noexcept { return slot_ >= 0 && watched[slot_].faulted.load(); }

void MappedFile::Passed(std::int64_t pos) noexcept {
  constexpr std::size_t kStep = std::size_t{2} << 20;
  if (data_ == nullptr || pos <= 0) return;
  const std::size_t end =
      std::min(static_cast<std::size_t>(pos), length_) & ~static_cast<std::size_t>(pageSize - 1);
  if (end < passed_ + kStep) return;
  ::madvise(const_cast<std::uint8_t*>(data_) + passed_, end - passed_, MADV_DONTNEED);
  passed_ = end;
}

void MappedFile::Release() noexcept {
  if (slot_ < 0) return;
  Watched& mapping = watched[slot_];
  mapping.begin.store(0);
  mapping.end.store(0);
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), length_);
  data_ = nullptr;
  length_ = 0;
  passed_ = 0;
  mapping.inUse.store(false);
  slot_ = -1;
}

}  // namespace tolvane
