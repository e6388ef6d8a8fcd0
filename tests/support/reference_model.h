// Literal models of the two searches, written as plainly as the behaviour is
// described: a 12-byte window shifted per byte, one byte per pass. They are
// the oracle for the randomized tests and the fuzz target; speed is no concern.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tolvane::model {

struct Outcome {
  std::vector<std::int32_t> finds;         // every find's offset, in order, also beyond 1000
  std::vector<std::uint64_t> foundCalls;   // the counts passed to Found()
  std::optional<int> ioError;              // an I/O error code that ended the search
  bool overflow = false;                   // an overflow error ended the search
  std::uint16_t waveCount = 0;             // as the search leaves it (capped only when no error)
  std::uint64_t pumps = 0;
};

/// The original search over bytes.
Outcome Original(const std::vector<std::uint8_t>& bytes);

/// The alternate search over bytes; the stop request is set inside the
/// stopAtPump-th Pump() (0: never).
Outcome Alternate(const std::vector<std::uint8_t>& bytes, std::uint64_t stopAtPump = 0);

}  // namespace tolvane::model
