/*
 * Counts a search's finds and keeps the offsets of the first 1000. CountFind() gives the number
 * under which StoreFind() files an offset; CapCount() closes the scan.
 */
#include "wave_table.h"

#include <limits>

#include "errors.h"

namespace tolvane {

std::int32_t WaveTable::WavePositions(int waveNumber) const {
  if (waveNumber < 1 || waveNumber > MaxWaves) throw RangeError();
  return positions_[static_cast<std::size_t>(waveNumber - 1)];
}

std::uint16_t WaveTable::CountFind() {
  // Thrown before the increment, so the count stays at 65535 and never wraps to 0.
  if (count_ == std::numeric_limits<std::uint16_t>::max()) throw OverflowError();
  return ++count_;
}

void WaveTable::StoreFind(std::uint16_t count, std::int32_t offset) noexcept {
  if (count >= 1 && count <= MaxWaves) positions_[count - 1U] = offset;
}

void WaveTable::CapCount() noexcept {
  if (count_ > MaxWaves) count_ = MaxWaves;
}

}  // namespace tolvane
