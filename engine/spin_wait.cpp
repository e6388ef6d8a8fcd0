#include "spin_wait.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tolvane {

int WaitWhile(std::atomic<int>& phase, int from) {
  for (int spin = 0; spin < 20000; ++spin) {
    const int now = phase.load(std::memory_order_acquire);
    if (now != from) return now;
#if defined(__x86_64__)
    _mm_pause();
#endif
  }
  for (;;) {
    phase.wait(from, std::memory_order_acquire);
    const int now = phase.load(std::memory_order_acquire);
    if (now != from) return now;
  }
}

}  // namespace tolvane
