// The found-wave table: where the last search found its chunks.
#pragma once

#include <array>
#include <cstdint>

namespace tolvane {

/// Capacity of the table; finds beyond it are counted but not stored.
inline constexpr int MaxWaves = 1000;

class WaveTable {
 public:
  /// Finds of the last search, 0 to MaxWaves once a search has returned
  /// normally; while a search runs (or after it failed) every find counts, up to 65535.
  std::uint16_t WaveCount() const noexcept { return count_; }
  /// How many entries, from 1, hold finds of the last search: WaveCount(),
  /// or MaxWaves while a search runs or after one that failed past it.
  int StoredFinds() const noexcept { return count_ < MaxWaves ? count_ : MaxWaves; }

  /// Offset of the "RIFF" of find waveNumber. Only the bounds 1..MaxWaves are
  /// checked (RangeError), not WaveCount: a slot above it keeps what an
  /// earlier search stored there, or 0.
  std::int32_t WavePositions(int waveNumber) const;

  /// A search begins: the count goes to 0, the entries keep their values.
  void StartSearch() noexcept {
    count_ = 0;
    ++searches_;
  }
  /// How many searches have begun. Noted before a search, it tells afterwards
  /// whether that search got as far as the table or failed before it (a file
  /// that could not be opened, or one too large), leaving the table as it was.
  std::uint32_t Searches() const noexcept { return searches_; }
  /// Counts one find and returns the new count; OverflowError at the 65536th.
  std::uint16_t CountFind();
  /// Stores a find's offset under its count, or drops it beyond MaxWaves.
  void StoreFind(std::uint16_t count, std::int32_t offset) noexcept;
  /// End of a scan: a count above MaxWaves becomes MaxWaves.
  void CapCount() noexcept;

 private:
  std::array<std::int32_t, MaxWaves> positions_{};
  std::uint16_t count_ = 0;
  std::uint32_t searches_ = 0;
};

}  // namespace tolvane
