// An observer base for user interfaces whose Pump() is worth running only
// now and then: a search that pumps after every byte then costs nothing per byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search_observer.h"

namespace tolvane {

/// Runs OnPump() at the first Pump() after each find and otherwise on every
/// stride-th Pump(), and tells the search that the pumps in between are idle.
class ThrottledObserver : public SearchObserver {
 public:
  static constexpr std::size_t kDefaultStride = 64 * 1024;
  explicit ThrottledObserver(std::size_t stride = kDefaultStride) : stride_(stride) {}

  void Found(std::uint64_t count) final {
    idle_ = 0;
    OnFound(count);
  }
  void Pump() final {
    if (idle_ > 0) {
      --idle_;
      return;
    }
    idle_ = stride_ - 1;
    OnPump();
  }
  std::size_t IdlePumps() const final { return idle_; }
  void SkipPumps(std::size_t count) final { idle_ -= count; }

 protected:
  virtual void OnFound(std::uint64_t count) = 0;
  virtual void OnPump() = 0;

 private:
  const std::size_t stride_;
  std::size_t idle_ = 0;
};

}  // namespace tolvane
