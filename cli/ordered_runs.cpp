#include "ordered_runs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "base/errors.h"
#include "interrupt_as_stop.h"

namespace tolvane::cli {
namespace {

// How soon a signal reaches the running tasks' states.
constexpr std::chrono::milliseconds kStopPoll{20};

struct Outcome {
  std::string out;
  std::string err;
  int status = 0;
  std::exception_ptr failure;
};

class Runs {
 public:
  Runs(std::size_t count, const OrderedTask& task) : task_(task), outcomes_(count) {}

  /// A thread's work: the next task not yet taken, until none is left or
  /// the run is stopped.
  void Work() {
    for (;;) {
      ScanState state;
      std::size_t index = 0;
      {
        const std::lock_guard lock(mutex_);
        if (stopped_ || next_ == outcomes_.size()) return;
        index = next_++;
        running_.insert(&state.StopRequested);
      }
      Outcome outcome;
      std::ostringstream out;
      std::ostringstream err;
      try {
        outcome.status = task_(index, state, out, err);
      } catch (...) {
        outcome.failure = std::current_exception();
      }
      outcome.out = std::move(out).str();
      outcome.err = std::move(err).str();
      const std::lock_guard lock(mutex_);
      running_.erase(&state.StopRequested);
      if (outcome.failure) Stop();
      outcomes_[index] = std::move(outcome);
      done_.notify_all();
    }
  }

  /// Waits for task index to end; nullopt when it will not run (stopped
  /// first). A signal meanwhile stops the run.
  std::optional<Outcome> Take(std::size_t index) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (outcomes_[index]) return std::move(*outcomes_[index]);
      if (stopped_ && index >= next_) return std::nullopt;
      done_.wait_for(lock, kStopPoll);
      if (InterruptAsStop::Requested()) Stop();
    }
  }

 private:
  /// Starts no more tasks and has the running ones stop. The caller holds
  /// the lock.
  void Stop() {
    stopped_ = true;
    for (std::atomic<bool>* running : running_) running->store(true);
  }

  const OrderedTask& task_;
  std::mutex mutex_;
  std::condition_variable done_;
  /// The first task no thread has taken.
  std::size_t next_ = 0;
  bool stopped_ = false;
  std::vector<std::optional<Outcome>> outcomes_;
  /// The stop flags of the tasks under way.
  std::set<std::atomic<bool>*> running_;
};

}  // namespace

std::vector<int> RunInOrder(std::size_t count, unsigned jobs, const OrderedTask& task,
                            std::ostream& out, std::ostream& err, OnBrokenPipe pipe) {
  const InterruptAsStop interrupt(nullptr, pipe);
  Runs runs(count, task);
  std::vector<std::jthread> threads;
  const std::size_t threadCount = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
  for (std::size_t t = 0; t < threadCount; ++t) {
    try {
      threads.emplace_back([&runs] { runs.Work(); });
    } catch (const std::system_error& error) {
      // Fewer threads do the same work, only later; without one none is done.
      if (!IsLackOfMemory(error)) throw;
      if (threads.empty()) throw OutOfMemoryError();
      break;
    }
  }
  std::vector<int> statuses;
  std::exception_ptr failure;
  for (std::size_t index = 0; index < count; ++index) {
    std::optional<Outcome> outcome = runs.Take(index);
    if (!outcome) break;
    out << outcome->out << std::flush;
    err << outcome->err << std::flush;
    if (outcome->failure && !failure) failure = outcome->failure;
    statuses.push_back(outcome->status);
  }
  threads.clear();  // joins
  if (failure) std::rethrow_exception(failure);
  return statuses;
}

}  // namespace tolvane::cli
