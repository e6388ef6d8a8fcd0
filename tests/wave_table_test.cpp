/*
 * Checks how WaveTable numbers finds and keeps their positions: CountFind() hands out the next
 * number from 1, StoreFind() records a position under it and WavePositions() reads it back. The
 * count and the entries are separate state, so the count can pass MaxWaves and an entry can
 * outlast the search that stored it.
 */
#include "base/wave_table.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace tolvane {
namespace {

TEST(WaveTableTest, StartsEmptyWithZeroEntries) {
  const WaveTable table;
  EXPECT_EQ(table.WaveCount(), 0);
  EXPECT_EQ(table.WavePositions(1), 0);
  EXPECT_EQ(table.WavePositions(MaxWaves), 0);
}

TEST(WaveTableTest, LookupChecksOnlyTheTableBounds) {
  const WaveTable table;
  for (const int bad : {0, -1, MaxWaves + 1}) {
    EXPECT_THROW(table.WavePositions(bad), RangeError) << bad;
  }
  EXPECT_NO_THROW(table.WavePositions(MaxWaves));  // whatever WaveCount is
}

TEST(WaveTableTest, FindsBeyondTheCapacityAreCountedButNotStored) {
  WaveTable table;
  table.StartSearch();
  for (int i = 1; i <= MaxWaves + 1; ++i) {
    const auto count = table.CountFind();
    ASSERT_EQ(count, i);
    // The last pass stores number MaxWaves + 1, which must be dropped without an error and leave
    // entry MaxWaves as it was.
    table.StoreFind(count, i * 10);
  }
  EXPECT_EQ(table.WaveCount(), MaxWaves + 1);
  table.CapCount();
  EXPECT_EQ(table.WaveCount(), MaxWaves);
  EXPECT_EQ(table.WavePositions(MaxWaves), MaxWaves * 10);
}

TEST(WaveTableTest, ANewSearchKeepsOlderEntriesAboveItsCount) {
  WaveTable table;
  for (int i = 1; i <= 5; ++i) table.StoreFind(table.CountFind(), 100 + i);
  table.StartSearch();
  for (int i = 1; i <= 3; ++i) table.StoreFind(table.CountFind(), 200 + i);
  EXPECT_EQ(table.WaveCount(), 3);
  EXPECT_EQ(table.WavePositions(3), 203);
  // Entries 4 and 5 still hold the first search's 104 and 105: StartSearch() restarts the count,
  // not the positions.
  EXPECT_EQ(table.WavePositions(4), 104);
  EXPECT_EQ(table.WavePositions(5), 105);
}

TEST(WaveTableTest, The65536thFindOverflows) {
  WaveTable table;
  for (int i = 0; i < 65535; ++i) table.CountFind();
  EXPECT_EQ(table.WaveCount(), 65535);
  // The refused call must leave the count at 65535, not wrap it to 0.
  EXPECT_THROW(table.CountFind(), OverflowError);
  EXPECT_EQ(table.WaveCount(), 65535);
}

}  // namespace
}  // namespace tolvane
