/*
 * Compares WindowReader with the same bytes held in memory: a read must return as many bytes as
 * exist from its position, and the right ones. A missing file must already fail in the
 * constructor.
 */
#include "io/window_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "base/errors.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::TempDir;

TEST(WindowReaderTest, AnyReadGivesTheFilesBytesAcrossWindowsAndAtTheEnd) {
  std::vector<std::uint8_t> bytes(3 * 4096 + 123);
  // The fixed seed gives the same bytes and reads on every run, so a failure can be repeated.
  std::mt19937 random(5);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  TempDir dir;
  WindowReader reader(dir.Write("file.bin", bytes));
  EXPECT_EQ(reader.Size(), static_cast<std::int64_t>(bytes.size()));
  // Small reads near one another, across window edges, huge ones, and
  // ones that start at or past the end.
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  // The read at 4090 takes 6 bytes before offset 4096 and 6 from it on.
  std::vector<std::pair<std::int64_t, std::size_t>> reads = {
      {0, 12},        {4, 8},    {4090, 12},    {4096, 1}, {0, 20000},
      {size - 5, 12}, {size, 4}, {size + 9, 4}, {-3, 4},   {4, 0}};  // 0: an empty buffer, out null
  for (int i = 0; i < 2000; ++i) {
    reads.emplace_back(static_cast<std::int64_t>(random() % (bytes.size() + 10)), random() % 5000);
  }
  for (const auto& [pos, count] : reads) {
    std::vector<std::uint8_t> out(count);
    const std::size_t got = reader.ReadAt(pos, out.data(), count);
    // With 12411 bytes, 12 asked for at size - 5 give 5. Testing pos first keeps size - pos
    // positive before the cast to an unsigned type.
    const std::size_t expected =
        pos < 0 || pos >= size ? 0
                               : std::min<std::size_t>(count, static_cast<std::size_t>(size - pos));
    ASSERT_EQ(got, expected) << pos << " " << count;
    // Without this guard, bytes.begin() + pos would be formed for positions outside the vector.
    if (got > 0) {
      EXPECT_TRUE(
          std::equal(out.begin(), out.begin() + static_cast<long>(got), bytes.begin() + pos))
          << pos << " " << count;
    }
  }
}

TEST(WindowReaderTest, AMissingFileIsAnIoError) {
  TempDir dir;
  EXPECT_THROW(WindowReader(dir.Path("missing")), IoError);
}

}  // namespace
}  // namespace tolvane
