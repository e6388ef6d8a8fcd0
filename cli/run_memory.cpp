/*
 * Keeps a shared budget under a mutex: Take() blocks until enough is left, and the Hold it returns
 * gives its bytes back on destruction.
 */
#include "run_memory.h"

#include <algorithm>
#include <utility>

namespace tolvane::cli {

// The moved-from Hold is left with a null memory_, so the bytes are given back once.
RunMemory::Hold::Hold(Hold&& other) noexcept
    : memory_(std::exchange(other.memory_, nullptr)), bytes_(other.bytes_) {}

RunMemory::Hold::~Hold() {
  if (memory_ != nullptr) memory_->Give(bytes_);
}

RunMemory::Hold RunMemory::Take(std::int64_t bytes) {
  bytes = std::clamp<std::int64_t>(bytes, 0, total_);
  std::unique_lock lock(mutex_);
  ++waiting_;
  freed_.wait(lock, [&] { return left_ >= bytes; });
  --waiting_;
  left_ -= bytes;
  return Hold(this, bytes);
}

int RunMemory::Waiting() {
  const std::lock_guard lock(mutex_);
  return waiting_;
}

void RunMemory::Give(std::int64_t bytes) noexcept {
  {
    const std::lock_guard lock(mutex_);
    left_ += bytes;
  }
  // Waiters want different amounts, so all are woken: a single one might still not fit while
  // another would.
  freed_.notify_all();
}

}  // namespace tolvane::cli
