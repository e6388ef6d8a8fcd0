// How the search's threads hand blocks to each other: a short spin before
// sleeping, since waking a sleeping thread costs tens of microseconds here,
// as much as reading a block.
#pragma once

#include <atomic>

namespace tolvane {

/// Waits until phase leaves from: spins for 0.3 ms (the other side is
/// expected within microseconds), then sleeps on phase. Returns the phase it
/// left for. The other side stores with release order and notifies.
int WaitWhile(std::atomic<int>& phase, int from);

}  // namespace tolvane
