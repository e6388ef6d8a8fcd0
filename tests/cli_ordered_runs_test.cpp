#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "cli/ordered_runs.h"
#include "cli/run_memory.h"
#include "support/wait_until.h"

namespace tolvane::cli {
namespace {

/// An output whose text the tasks may read while the runner writes it.
class SharedText final : public std::streambuf {
 public:
  std::string Text() const {
    const std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const std::lock_guard lock(mutex_);
    text_.push_back(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const std::lock_guard lock(mutex_);
    text_.append(text, static_cast<std::size_t>(count));
    return count;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

/// Lets the tasks end only in the order given: each waits for its turn,
/// which comes once every task before it in the order has ended.
class Turns {
 public:
  explicit Turns(std::vector<std::size_t> order) : order_(std::move(order)) {}

  /// Blocks until it is index's turn; returns the first index that has not
  /// ended then, below which alone the runner may have written anything.
  std::size_t Await(std::size_t index) {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return order_[ended_] == index; });
    std::vector<bool> ended(order_.size() + 1, false);
    for (std::size_t i = 0; i < ended_; ++i) ended[order_[i]] = true;
    return static_cast<std::size_t>(std::find(ended.begin(), ended.end(), false) - ended.begin());
  }
  /// Ends the turn of the task that has it.
  void End() {
    {
      const std::lock_guard lock(mutex_);
      ++ended_;
    }
    turn_.notify_all();
  }

 private:
  const std::vector<std::size_t> order_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::size_t ended_ = 0;
};

/// "out 0\n" .. "out <count - 1>\n" (with stream for "out").
std::string Lines(const char* stream, std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += stream + (" " + std::to_string(i)) + "\n";
  return lines;
}

TEST(OrderedRunsTest, OutputComesInTheTasksOrderWhateverTheNumberOfThreads) {
  constexpr std::size_t kTasks = 8;
  for (const unsigned jobs : {1u, 2u, 3u, 16u}) {
    SCOPED_TRACE(jobs);
    // The tasks that run at once end last first: with 3 threads 2, 1, 0,
    // then 5, 4, 3, then 7, 6.
    const std::size_t together = std::min<std::size_t>(jobs, kTasks);
    std::vector<std::size_t> order;
    for (std::size_t first = 0; first < kTasks; first += together) {
      for (std::size_t i = std::min(first + together, kTasks); i-- > first;) order.push_back(i);
    }
    Turns turns(order);
    SharedText out;
    SharedText err;
    const OrderedTask task = [&](std::size_t index, ScanState&, std::ostream& taskOut,
                                 std::ostream& taskErr) {
      const std::size_t written = turns.Await(index);
      // Only whole reports of the tasks before the first still under way.
      bool inOrder = false;
      const std::string printed = out.Text();
      for (std::size_t count = 0; count <= written; ++count) {
        inOrder = inOrder || printed == Lines("out", count);
      }
      EXPECT_TRUE(inOrder) << "at the end of task " << index << ": " << printed;
      taskOut << "out " << index << "\n";
      taskErr << "err " << index << "\n";
      turns.End();
      return static_cast<int>(index % 2);
    };
    std::ostream outStream(&out);
    std::ostream errStream(&err);
    EXPECT_EQ(RunInOrder(kTasks, jobs, task, outStream, errStream),
              (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(out.Text(), Lines("out", kTasks));
    EXPECT_EQ(err.Text(), Lines("err", kTasks));
  }
}

/// Waits until the run stops state.
void WaitForTheStop(const ScanState& state) {
  testing::WaitUntil([&] { return state.StopRequested.load(); });
}

int raised = 0;

TEST(OrderedRunsTest, ASignalStopsTheRunningTasksAndStartsNoMore) {
  // Tasks after the first wait for the stop: the run ends only if it comes.
  const OrderedTask task = [](std::size_t index, ScanState& state, std::ostream&, std::ostream&) {
    if (index == 0) return 0;
    if (index == 1) std::raise(raised);  // while task 2 may run beside it
    WaitForTheStop(state);
    return 130;
  };
  for (const auto& [signal, pipe] :
       {std::pair{SIGINT, OnBrokenPipe::End}, std::pair{SIGPIPE, OnBrokenPipe::Stop}}) {
    SCOPED_TRACE(strsignal(signal));
    raised = signal;
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<int> statuses = RunInOrder(100, 2, task, out, err, pipe);
    ASSERT_GE(statuses.size(), 2U);
    EXPECT_LE(statuses.size(), 3U) << "no task starts after the stop";
    EXPECT_EQ(statuses[0], 0);
    EXPECT_EQ(statuses[1], 130);
  }
}

TEST(OrderedRunsTest, AnErrorATaskRaisesEndsTheRunAndIsRaisedAgain) {
  const OrderedTask task = [](std::size_t index, ScanState& state, std::ostream& out,
                              std::ostream&) -> int {
    if (index == 3) throw std::runtime_error("task 3 failed");
    if (index > 3) WaitForTheStop(state);
    out << index;
    return 0;
  };
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_THROW(
      {
        try {
          RunInOrder(50, 2, task, out, err);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "task 3 failed");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(out.str().substr(0, 3), "012");
}

TEST(RunMemoryTest, ASearchWaitsWhileTheOthersHoldTheBudget) {
  RunMemory memory(100);
  std::optional<RunMemory::Hold> first(memory.Take(60));
  std::atomic<bool> took = false;
  std::jthread second([&] {
    const RunMemory::Hold held = memory.Take(60);
    took = true;
  });
  testing::WaitUntil([&] { return memory.Waiting() == 1; });
  EXPECT_FALSE(took) << "60 of 100 held, 60 more must wait";
  std::optional<RunMemory::Hold> rest(memory.Take(40));  // what is left is had at once
  EXPECT_EQ(memory.Waiting(), 1);
  first.reset();
  second.join();
  EXPECT_TRUE(took);
  rest.reset();
  // More than the whole budget takes the whole instead of waiting forever
  // (a hang here fails by the test's timeout).
  const RunMemory::Hold all = memory.Take(1000);
}

}  // namespace
}  // namespace tolvane::cli
