#include "spin_wait.h"

#include <chrono>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tolvane {

int WaitWhile(std::atomic<int>& phase, int from) {
  // Bounded in time, not in pause instructions: one pause takes from 10 to
  // 140 cycles depending on the processor.
  constexpr auto kSpin = std::chrono::microseconds(300);
  constexpr int kPausesBetweenClocks = 64;
  const auto until = std::chrono::steady_clock::now() + kSpin;
  do {
    for (int pause = 0; pause < kPausesBetweenClocks; ++pause) {
      const int now = phase.load(std::memory_order_acquire);
      if (now != from) return now;
#if defined(__x86_64__)
      _mm_pause();
#endif
    }
  } while (std::chrono::steady_clock::now() < until);
  for (;;) {
    phase.wait(from, std::memory_order_acquire);
    const int now = phase.load(std::memory_order_acquire);
    if (now != from) return now;
  }
}

}  // namespace tolvane
