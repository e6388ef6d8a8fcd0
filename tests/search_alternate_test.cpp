/*
 * Checks the alternate search, which looks for "RIFF" byte by byte, stores the offset, reads the
 * 4-byte length behind the tag and goes on at tag + 8 + length. Hand-written cases pin down the
 * edges, and random files are held against the reference model. Finds land in a ScanState, whose
 * table outlives one search, while an observer hears Pump for the bytes walked and Found for
 * finished finds. Several tests use the pump count as a clock for stopping, and the last one
 * counts system calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "base/errors.h"
#include "engine/search.h"
#include "io/sys_calls.h"
#include "support/recording_observer.h"
#include "support/reference_model.h"
#include "support/search_runner.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Le32;
using testing::RecordingObserver;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

// A stopAtPump of 0 means no stop: a walk caught in an endless loop then runs on until the count
// overflows.
model::Outcome CheckAlternate(const Data& bytes, std::uint64_t stopAtPump = 0) {
  return testing::CheckSearch(SearchMethod::Alternate, bytes, stopAtPump);
}

TEST(SearchAlternateTest, SmallFilesFromTheEdgeCaseList) {
  struct Case {
    const char* name;
    Data bytes;
    std::vector<std::int32_t> finds;
    // Empty when the search ends normally. The cases expect 100 when the end cuts off a length
    // field and 131 when the walk would resume before offset 0.
    std::optional<int> ioError;
    bool overflow = false;
  };
  // No pad byte is added: a tag at 0 with length 1 leads to 9. A tag at 3 with length -12 leads to
  // -1, an error, and one at 2 with length 2147483647 leads beyond the signed 32-bit range, an
  // overflow. Both finds are still listed, because a find is stored before its length is used.
  const Case cases[] = {
      {"empty", {}, {}, {}},
      {"three bytes", Bytes("RIF"), {}, {}},
      {"tag at 0", Chunk(4, Bytes("WAVE")), {0}, {}},
      {"back to back", Cat({Chunk(4, Bytes("WAVE")), Chunk(2, Bytes("ab"))}), {0, 12}, {}},
      {"tags inside the body", Cat({Chunk(12, Bytes("RIFFRIFFRIFF")), Bytes("xx")}), {0}, {}},
      {"any form type", Chunk(4, Bytes("AVI ")), {0}, {}},
      {"length 0", Cat({Chunk(0, {}), Chunk(0, {})}), {0, 8}, {}},
      {"odd length, no pad", Cat({Chunk(1, Bytes("a")), Chunk(0, {})}), {0, 9}, {}},
      {"tag as the last bytes", Cat({Bytes("xx"), Bytes("RIFF")}), {2}, 100},
      {"length cut off", Bytes("RIFF\1\0"), {0}, 100},
      {"length past the end", Chunk(1000, Bytes("short")), {0}, {}},
      {"length 2147483647", Cat({Bytes("ab"), Chunk(2147483647, {})}), {2}, {}, true},
      {"negative resume", Cat({Bytes("abc"), Chunk(-12, {})}), {3}, 131},
      {"length -4 rereads the length field", Cat({Chunk(-4, Bytes("zz"))}), {0}, {}},
      {"a tag across the first read's edge", Cat({Bytes("0123456789"), Data(52, 'x'), Chunk(0, {})}),
       {62}, {}},
      {"a skipped 'RIF' does not join the byte after the skip",
       Cat({Chunk(5, Bytes("abRIF")), Bytes("Fxx")}), {0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto real = CheckAlternate(c.bytes);
    EXPECT_EQ(real.finds, c.finds);
    EXPECT_EQ(real.ioError, c.ioError);
    EXPECT_EQ(real.overflow, c.overflow);
  }
}

TEST(SearchAlternateTest, CountsAndStoresBeforeTheLengthAndReportsAfterTheSkip) {
  TempDir dir;
  ScanState state;
  RecordingObserver observer(state);
  observer.keepLog = true;
  const auto real = testing::RunSearch(SearchMethod::Alternate, state,
                                       dir.Write("f", Cat({Chunk(0, {}), Bytes("RIFF\7")})), observer);
  // 4 pumps, the find (reported after its skip), 4 pumps, a cut-off length: no Found.
  EXPECT_EQ(observer.log, (std::vector<std::string>{"P", "P", "P", "P", "F1", "P", "P", "P", "P"}));
  // The second tag, at 8, has only one of its four length bytes, so the search fails after
  // counting and storing it. That is why the count is 2 although only F1 was logged.
  EXPECT_EQ(real.ioError, 100);
  EXPECT_EQ(real.waveCount, 2);
  EXPECT_EQ(state.Waves.WavePositions(2), 8);
}

TEST(SearchAlternateTest, StopEndsTheSearchRightAfterThePumpThatSetIt) {
  const Data bytes = Cat({Bytes("ab"), Chunk(2, Bytes("xy")), Chunk(0, {}), Bytes("RIFF"), Le32(0)});
  // The walk pumps 6 times up to the end of the first tag, then 4 times for each of the tags at 12
  // and 20. Stops 1 to 14 hit each of these pumps; 15 to 20 lie past the end.
  for (std::uint64_t stop = 1; stop <= 20; ++stop) {
    SCOPED_TRACE(stop);
    CheckAlternate(bytes, stop);
  }
  // Stop pressed while the byte completing a tag is pumped: that find is
  // handled to its end, skip and Found included, then the search ends.
  const auto real = CheckAlternate(bytes, 6);
  EXPECT_EQ(real.finds, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(real.waveCount, 1);
}

TEST(SearchAlternateTest, MinusEightFindsTheSameChunkUntilStopOrOverflow) {
  const Data loop = Cat({Bytes("xyz"), Chunk(-8, {})});
  // The tag at 3 leads to 3 + 8 - 8 = 3 again. "xyz" takes 3 pumps and each find 4, so pump 4003
  // completes find 1000.
  const auto stopped = CheckAlternate(loop, 4003);
  EXPECT_EQ(stopped.waveCount, 1000);
  EXPECT_EQ(stopped.finds.back(), 3);
  const auto overflowed = CheckAlternate(loop);
  EXPECT_TRUE(overflowed.overflow);
  EXPECT_EQ(overflowed.waveCount, 65535);
}

/// Random files full of chunks with awkward lengths: zero, odd, negative,
/// past the end, huge.
Data RandomChunks(std::mt19937& random) {
  Data bytes;
  const std::size_t target = std::uniform_int_distribution<std::size_t>(0, 700000)(random);
  while (bytes.size() < target) {
    switch (random() % 6) {
      case 0: bytes.push_back(static_cast<std::uint8_t>("RIFxy"[random() % 5])); break;
      case 1: {
        // Lengths from -8 to -71 lead back to the tag or before it, which can loop or give a
        // negative offset. With 2147483000, a tag past offset 639 leads beyond 2147483647.
        const std::int32_t lengths[] = {0, 1, 3, 7, 36, 4096, 300000, -8 - static_cast<std::int32_t>(random() % 64),
                                        -1, 2147483000, static_cast<std::int32_t>(random() % 200000)};
        const auto length = lengths[random() % std::size(lengths)];
        // At most 5000 body bytes are written, so a length such as 300000 carries the walk over
        // later chunks or past the end. A negative length gets no body.
        const Data body(static_cast<std::size_t>(std::clamp(length, 0, 5000)), 'b');
        const Data chunk = Chunk(length, body);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        break;
      }
      default: bytes.insert(bytes.end(), random() % 3000, static_cast<std::uint8_t>(random()));
    }
  }
  return bytes;
}

TEST(SearchAlternateTest, RandomFilesMatchTheModelWithAndWithoutBatchedPumps) {
  std::mt19937 random(42);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Data bytes = RandomChunks(random);
    const auto expected = model::Alternate(bytes);
    CheckAlternate(bytes, round % 3 == 0 ? random() % 200000 : 0);
    // The stride must not change the outcome: all three runs are held against the same model
    // result, which was made without a stop.
    for (const std::size_t stride : {2U, 977U, 65536U}) {
      TempDir dir;
      ScanState state;
      testing::BatchingObserver observer(stride);
      const auto real = testing::RunSearch(SearchMethod::Alternate, state, dir.Write("f", bytes), observer);
      testing::ExpectMatchesModel(real, expected, observer.foundCalls);
    }
  }
}

TEST(SearchAlternateTest, FailedOpenLeavesTheTableAndDirectoriesAreRefused) {
  TempDir dir;
  ScanState state;
  RecordingObserver observer(state);
  // Leaves one find in the table, so that a failed open that cleared it would show in the count
  // below.
  SearchAlternate(state, dir.Write("a", Chunk(0, {})), observer);
  EXPECT_EQ(testing::RunSearch(SearchMethod::Alternate, state, dir.Path("gone"), observer).ioError, 2);
  EXPECT_EQ(testing::RunSearch(SearchMethod::Alternate, state, dir.Path(""), observer).ioError, 5);
  EXPECT_EQ(state.Waves.WaveCount(), 1);
}

int systemCalls = 0;

TEST(SearchAlternateTest, AWalkFromChunkToChunkCostsOneSystemCallPerChunk) {
  // 64 back-to-back chunks whose bodies are never read: each costs the read
  // of its tag and length field, nothing else; the end of the file known
  // from the start is asked again once, in case the file has grown.
  constexpr int kChunks = 64;
  const Data chunk = Chunk(100000, Data(100000, 'b'));
  Data chunks;
  for (int i = 0; i < kChunks; ++i) chunks.insert(chunks.end(), chunk.begin(), chunk.end());
  TempDir dir;
  const std::string path = dir.Write("chunks.bin", chunks);
  sys::Calls calls = sys::Active();
  calls.pread = [](int fd, void* buffer, std::size_t count, off_t at) {
    ++systemCalls;
    return ::pread(fd, buffer, count, at);
  };
  calls.fstat = [](int fd, struct stat* status) {
    ++systemCalls;
    return ::fstat(fd, status);
  };
  calls.lseek = [](int fd, off_t offset, int whence) {
    ++systemCalls;
    return ::lseek(fd, offset, whence);
  };
  const sys::ScopedSysCalls counted(calls);
  ScanState state;
  testing::BatchingObserver observer(ThrottledObserver::kDefaultStride);
  // The counter is global and would keep its value if the test were repeated in one process.
  systemCalls = 0;
  SearchAlternate(state, path, observer);
  EXPECT_EQ(state.Waves.WaveCount(), kChunks);
  // The open's status check and size, one read per chunk, the size at the
  // end, the status once the walk has ended (whether the file changed).
  EXPECT_EQ(systemCalls, 2 + kChunks + 2);
}

}  // namespace
}  // namespace tolvane
