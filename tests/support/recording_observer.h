// Observers for tests: one that pumps for real on every byte, one that
// batches idle pumps as the user interfaces do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scan_state.h"
#include "plugin/throttled_observer.h"

namespace tolvane::testing {

/// Records every call, in order ("F3" for Found(3), "P" for Pump()), and
/// sets the stop request inside its stopAtPump-th Pump().
class RecordingObserver : public SearchObserver {
 public:
  explicit RecordingObserver(ScanState& state, std::uint64_t stopAtPump = 0)
      : state_(state), stopAtPump_(stopAtPump) {}
  void Found(std::uint64_t count) override {
    foundCalls.push_back(count);
    if (keepLog) log.push_back("F" + std::to_string(count));
  }
  void Pump() override {
    if (++pumps == stopAtPump_) state_.StopRequested = true;
    if (keepLog) log.push_back("P");
  }

  std::vector<std::uint64_t> foundCalls;
  std::uint64_t pumps = 0;
  bool keepLog = false;
  std::vector<std::string> log;

 private:
  ScanState& state_;
  std::uint64_t stopAtPump_;
};

/// Passes idle pumps over in strides, as the window program and the CLI do.
class BatchingObserver final : public ThrottledObserver {
 public:
  explicit BatchingObserver(std::size_t stride) : ThrottledObserver(stride) {}
  std::vector<std::uint64_t> foundCalls;
  std::uint64_t realPumps = 0;

 private:
  void OnFound(std::uint64_t count) override { foundCalls.push_back(count); }
  void OnPump() override { ++realPumps; }
};

}  // namespace tolvane::testing
