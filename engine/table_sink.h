// The found-wave table as the consumer of a search.
#pragma once

#include "base/wave_table.h"
#include "plugin/find_sink.h"

namespace tolvane {

/// Fills a WaveTable with the rules its signed 32-bit entries and 16-bit
/// count impose: a file of 2 GiB or more is refused before the table
/// changes (OverflowError), so is a find or an alternate resume position
/// past 2147483647 (a file that grew meanwhile), and the 65536th find; the
/// count is capped at MaxWaves when the search ends.
class TableSink final : public FindSink {
 public:
  explicit TableSink(WaveTable& waves) : waves_(waves) {}

  void Begin(std::int64_t size) override;
  std::uint64_t Count(std::int64_t offset) override;
  bool Keep(std::uint64_t number, const Find& find) override;
  void Resuming(std::int64_t position) override;
  void End() override;

 private:
  WaveTable& waves_;
};

}  // namespace tolvane
