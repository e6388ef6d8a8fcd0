#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "cli/ordered_runs.h"

namespace tolvane::cli {
namespace {

using namespace std::chrono_literals;

TEST(OrderedRunsTest, OutputComesInTheTasksOrderWhateverTheNumberOfThreads) {
  // Later tasks end first, so that an order of endings would show.
  const OrderedTask task = [](std::size_t index, ScanState&, std::ostream& out, std::ostream& err) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * (8 - index)));
    out << "out " << index << "\n";
    err << "err " << index << "\n";
    return static_cast<int>(index % 2);
  };
  for (const unsigned jobs : {1u, 2u, 3u, 16u}) {
    SCOPED_TRACE(jobs);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunInOrder(8, jobs, task, out, err), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(out.str(), "out 0\nout 1\nout 2\nout 3\nout 4\nout 5\nout 6\nout 7\n");
    EXPECT_EQ(err.str(), "err 0\nerr 1\nerr 2\nerr 3\nerr 4\nerr 5\nerr 6\nerr 7\n");
  }
}

/// Waits until the run stops state; false if it never does.
bool StoppedInTime(const ScanState& state) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!state.StopRequested) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

int raised = 0;

TEST(OrderedRunsTest, ASignalStopsTheRunningTasksAndStartsNoMore) {
  const OrderedTask task = [](std::size_t index, ScanState& state, std::ostream& out,
                              std::ostream&) {
    if (index == 0) return 0;
    if (index == 1) std::raise(raised);  // while task 2 runs beside it
    out << index << (StoppedInTime(state) ? " stopped\n" : " never stopped\n");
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
    EXPECT_EQ(out.str().find("never"), std::string::npos) << out.str();
  }
}

TEST(OrderedRunsTest, AnErrorATaskRaisesEndsTheRunAndIsRaisedAgain) {
  const OrderedTask task = [](std::size_t index, ScanState& state, std::ostream& out,
                              std::ostream&) -> int {
    if (index == 3) throw std::runtime_error("task 3 failed");
    if (index > 3) StoppedInTime(state);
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

}  // namespace
}  // namespace tolvane::cli
