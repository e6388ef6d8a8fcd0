#include "interrupt_as_stop.h"

#include <csignal>

namespace tolvane::cli {
namespace {

// Read and written by the handler, so only lock-free types: the handler may
// run on any thread and between any two instructions of the program.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
volatile std::sig_atomic_t interrupted = 0;
std::atomic<std::atomic<bool>*> stopFlag{nullptr};

extern "C" void OnInterrupt(int) {
  interrupted = 1;
  if (std::atomic<bool>* const stop = stopFlag.load(); stop != nullptr) stop->store(true);
}

}  // namespace

InterruptAsStop::InterruptAsStop(std::atomic<bool>* stop, OnBrokenPipe pipe)
    : handled_(std::size(kSignals) - (pipe == OnBrokenPipe::Stop ? 0 : 1)) {
  interrupted = 0;
  stopFlag.store(stop);
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < handled_; ++i) sigaction(kSignals[i], &action, &saved_[i]);
}

InterruptAsStop::~InterruptAsStop() {
  for (std::size_t i = 0; i < handled_; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  stopFlag.store(nullptr);
}

bool InterruptAsStop::Requested() noexcept { return interrupted != 0; }

}  // namespace tolvane::cli
