// The memory the jobs of a folder search share.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tolvane::cli {

/// One budget for a whole run: each file's search takes what it may need
/// before it starts, and waits while the others hold the rest. The run so
/// stays within the budget whatever --jobs is, and every file is searched
/// within the same limits as it would be alone, so that what is found never
/// depends on --jobs.
class RunMemory {
 public:
  explicit RunMemory(std::int64_t bytes) : left_(bytes), total_(bytes) {}
  RunMemory(const RunMemory&) = delete;
  RunMemory& operator=(const RunMemory&) = delete;

  /// Bytes taken from the budget, given back when it goes.
  class Hold {
   public:
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();

   private:
    friend class RunMemory;
    Hold(RunMemory* memory, std::int64_t bytes) noexcept : memory_(memory), bytes_(bytes) {}
    RunMemory* memory_;
    std::int64_t bytes_;
  };

  /// Waits until bytes are free and takes them; more than the whole budget
  /// takes the whole, so that no search waits forever.
  Hold Take(std::int64_t bytes);
  /// How many Take()s wait now: what a test's gate waits for.
  int Waiting();

 private:
  void Give(std::int64_t bytes) noexcept;

  std::mutex mutex_;
  std::condition_variable freed_;
  std::int64_t left_;
  const std::int64_t total_;
  int waiting_ = 0;
};

}  // namespace tolvane::cli
