// A find that nothing bounds but the next find (an AU sound of unknown
// size): held until the next find or stream, or the end of the walk, says
// where it ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "plugin/sound_extent.h"

namespace tolvane {

class WaitingFind {
 public:
  struct Held {
    std::int64_t offset = 0;
    /// The index of the recognizer that found it.
    std::size_t recognizer = 0;
    SoundExtent extent;
  };

  /// The first position a find after the one held may start at: past the
  /// held one's first byte; 0 when none is held.
  std::int64_t NextStart() const { return held_ ? held_->offset + 1 : 0; }

  /// Holds a find, after the one held before was taken.
  void Hold(Held find) { held_ = std::move(find); }

  /// Where the walk at pos may still read: at the find held, if it lies
  /// before.
  std::int64_t ReadFrom(std::int64_t pos) const {
    return held_ ? std::min(held_->offset, pos) : pos;
  }

  /// The find held, if any, no longer held: cut where something at next
  /// starts inside it.
  std::optional<Held> TakeBefore(std::int64_t next = std::numeric_limits<std::int64_t>::max()) {
    std::optional<Held> find = std::exchange(held_, std::nullopt);
    if (find) find->extent.size = std::min(find->extent.size, next - find->offset);
    return find;
  }

 private:
  std::optional<Held> held_;
};

}  // namespace tolvane
