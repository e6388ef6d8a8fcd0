// How a walk goes into a stream it found: the stream decoded once, its
// bytes searched one level deeper, and the stream reported after the finds
// inside it.
#pragma once

#include <cstdint>
#include <functional>

#include "base/byte_source.h"
#include "plugin/find_sink.h"
#include "plugin/unpacker.h"
#include "scan_state.h"
#include "walk_level.h"

namespace tolvane {

/// Where a walk goes on after a stream.
struct Descent {
  /// Whether the search goes on: false when the sink or a stop ended it.
  bool goesOn = true;
  /// One past the stream's last byte in the bytes around it, whose bytes
  /// were searched decoded; 0 for a stream listed but not decoded.
  std::int64_t inputEnd = 0;
};

/// Decodes stream, found in level's bytes (which input reads, at the same
/// positions), has walkInner search its decoded bytes as the level one
/// deeper, and reports it to sink: refused streams and those deeper than
/// the limits' depth at once, others after the finds inside, with their
/// size and verdict. progress runs while it
/// decodes for others than the walk.
Descent DescendInto(const FoundStream& stream, const WalkLevel& level, ByteSource& input,
                    ScanState& state, FindSink& sink, const std::function<void()>& progress,
                    const std::function<bool(const WalkLevel&)>& walkInner);

}  // namespace tolvane
