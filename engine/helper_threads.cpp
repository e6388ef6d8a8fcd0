/*
 * Counts the cores that walks and helpers hold against a limit, and runs helper work on threads
 * kept for reuse. Run hands work, a Core and a slot to an idle kept thread, or starts one; Serve
 * runs the work, gives the core back and then marks the slot done, which the destructor of Running
 * waits for. One mutex guards the count, the limit and the kept threads, while each slot has its
 * own.
 */
#include "helper_threads.h"

#include <algorithm>
#include <utility>

namespace tolvane {

struct HelperThreads::Running::Slot {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

/// A kept thread and the work it was given, if any.
struct HelperThreads::Kept {
  std::function<void()> work;
  Core core;
  std::shared_ptr<Running::Slot> slot;
  bool busy = false;
  std::thread thread;
};

HelperThreads::HelperThreads(unsigned cores) : cores_(std::max(cores, 1u)) {}

HelperThreads::~HelperThreads() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (const auto& kept : kept_) kept->thread.join();
}

HelperThreads::Core::Core(Core&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}

HelperThreads::Core& HelperThreads::Core::operator=(Core&& other) noexcept {
  if (this != &other) {
    if (owner_ != nullptr) owner_->Release();
    owner_ = std::exchange(other.owner_, nullptr);
  }
  return *this;
}

HelperThreads::Core::~Core() {
  if (owner_ != nullptr) owner_->Release();
}

HelperThreads::Core HelperThreads::ForWalk() {
  const std::lock_guard lock(mutex_);
  ++busy_;
  return Core(this);
}

HelperThreads::Core HelperThreads::TryForHelper() {
  const std::lock_guard lock(mutex_);
  // ForWalk counts past the limit, so busy_ may exceed cores_: with 4 cores and 5 walks, 5 >= 4
  // gives an empty Core.
  if (busy_ >= cores_) return Core();
  ++busy_;
  return Core(this);
}

void HelperThreads::Release() noexcept {
  const std::lock_guard lock(mutex_);
  --busy_;
}

HelperThreads::Running::~Running() {
  if (!slot_) return;  // moved from
  std::unique_lock lock(slot_->mutex);
  slot_->ended.wait(lock, [&] { return slot_->done; });
}

HelperThreads::Running HelperThreads::Run(Core core, std::function<void()> work) {
  auto slot = std::make_shared<Running::Slot>();
  {
    const std::lock_guard lock(mutex_);
    auto idle = std::find_if(kept_.begin(), kept_.end(), [](const auto& k) { return !k->busy; });
    if (idle == kept_.end()) {
      auto kept = std::make_unique<Kept>();
      // The new thread blocks on mutex_ in Serve until Run has filled kept in. If no thread can be
      // started, this throws before kept_ has changed.
      kept->thread = std::thread([this, &kept = *kept] { Serve(kept); });
      kept_.push_back(std::move(kept));
      idle = kept_.end() - 1;
    }
    Kept& kept = **idle;
    kept.busy = true;
    kept.work = std::move(work);
    kept.core = std::move(core);
    kept.slot = slot;
  }
  // The idle threads share wake_, so waking just one could miss the thread that got the work.
  wake_.notify_all();
  return Running(std::move(slot));
}

void HelperThreads::Serve(Kept& kept) {
  for (;;) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return quit_ || kept.work; });
    // Work handed over before quit_ was set still runs; the thread ends once it has none.
    if (!kept.work) return;
    const std::function<void()> work = std::exchange(kept.work, nullptr);
    lock.unlock();
    work();
    lock.lock();
    // Moved out under the lock but given back after it, as Release locks mutex_ itself. Once busy
    // is false Run may refill kept, and its core must be empty by then.
    Core core = std::move(kept.core);
    const std::shared_ptr<Running::Slot> slot = std::exchange(kept.slot, nullptr);
    kept.busy = false;
    lock.unlock();
    // The core is free before the owner hears that the work is done.
    core = Core();
    {
      const std::lock_guard ended(slot->mutex);
      slot->done = true;
    }
    slot->ended.notify_all();
  }
}

std::size_t HelperThreads::ThreadsStarted() const {
  const std::lock_guard lock(mutex_);
  return kept_.size();
}

HelperThreads& HelperThreads::OfRun() {
  static HelperThreads threads(std::thread::hardware_concurrency());
  return threads;
}

void HelperThreads::SetRunCores(unsigned cores) {
  HelperThreads& threads = OfRun();
  const std::lock_guard lock(threads.mutex_);
  threads.cores_ = std::max(cores, 1u);
}

}  // namespace tolvane
