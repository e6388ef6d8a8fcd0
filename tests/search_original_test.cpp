/*
 * Checks the original search, which reports each "RIFF" that has "WAVE" 8 bytes after its start,
 * whatever the length field says. Fixed cases and random files go through CheckOriginal, with
 * headers placed on and around the edges of the blocks the search reads. Other tests keep one
 * ScanState over several searches to show what a new search or a failed one does to the table.
 * SearchOriginal throws on failure, while RunSearch hands the error code or overflow back in its
 * outcome.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "base/errors.h"
#include "engine/byte_window.h"
#include "engine/search.h"
#include "support/recording_observer.h"
#include "support/reference_model.h"
#include "support/search_runner.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::RecordingObserver;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

Data Zeros(std::size_t n) { return Data(n, 0); }

Data Header() { return Bytes("RIFF\x24\0\0\0WAVE"); }

constexpr auto kBlock = static_cast<std::int32_t>(ByteWindow::kBlock);

model::Outcome CheckOriginal(const Data& bytes) {
  return testing::CheckSearch(SearchMethod::Original, bytes);
}

TEST(SearchOriginalTest, SmallFilesFromTheEdgeCaseList) {
  struct Case {
    const char* name;
    Data bytes;
    std::vector<std::int32_t> finds;
  };
  // Matches may overlap: in RIFFRIFFWAVEWAVE the tag at 0 has its "WAVE" at 8 and the tag at 4 has
  // its own at 12. At kBlock - 6 a header has six bytes on each side of the edge, at kBlock - 11
  // only its last byte lies in the next block, and at kBlock - 12 it just fits.
  const Case cases[] = {
      {"empty", {}, {}},
      {"11 bytes of a header", Bytes("RIFF\x24\0\0\0WAV"), {}},
      {"one header", Header(), {0}},
      {"header at 88 of 100", Cat({Zeros(88), Header()}), {88}},
      {"RIFF RIFF WAVE WAVE", Bytes("RIFFRIFFWAVEWAVE"), {0, 4}},
      {"other form", Bytes("RIFF\0\0\0\0AVI "), {}},
      {"lower case", Bytes("riff\0\0\0\0wave"), {}},
      {"RIFX", Bytes("RIFX\0\0\0\0WAVE"), {}},
      {"length of 0xFF", Cat({Bytes("RIFF"), Data(4, 0xFF), Bytes("WAVE")}), {0}},
      {"length spelling RIFF", Bytes("RIFFRIFFWAVE"), {0}},
      {"length spelling WAVE", Bytes("RIFFWAVEWAVE"), {0}},
      {"across the block edge", Cat({Zeros(kBlock - 6), Header(), Zeros(5)}), {kBlock - 6}},
      {"ends on the last byte, one past a block", Cat({Zeros(kBlock - 11), Header()}),
       {kBlock - 11}},
      {"ends on the last byte of a block", Cat({Zeros(kBlock - 12), Header()}), {kBlock - 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckOriginal(c.bytes).finds, c.finds);
  }
}

TEST(SearchOriginalTest, ReportsCountThenPumpsThenStores) {
  TempDir dir;
  ScanState state;
  RecordingObserver observer(state);
  observer.keepLog = true;
  SearchOriginal(state, dir.Write("two", Cat({Header(), Header()})), observer);
  EXPECT_EQ(observer.log, (std::vector<std::string>{"F1", "P", "F2", "P"}));
  EXPECT_EQ(state.Waves.WaveCount(), 2);
  EXPECT_EQ(state.Waves.WavePositions(2), 12);
}

TEST(SearchOriginalTest, ANestedWaveIsFoundAfterItsOuterOne) {
  const Data inner = Cat({Header(), Zeros(36)});
  // The bytes before the inner header add up to 4 + 4 + 8 + 10 = 26. The outer length of 100 must
  // not make the search skip them.
  const Data outer = Cat({Bytes("RIFF"), testing::Le32(100), Bytes("WAVEdata"), Zeros(10), inner});
  EXPECT_EQ(CheckOriginal(outer).finds, (std::vector<std::int32_t>{0, 26}));
}

TEST(SearchOriginalTest, RandomFilesMatchTheModel) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 40; ++round) {
    // Sizes around the block edges; headers planted at, before and across them,
    // overlapping one another and at the very end.
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 600000)(random);
    Data bytes(size);
    const char alphabet[] = "RIFWAVE\0x";
    // The alphabet has 9 characters, the embedded zero included, so the modulus leaves out only
    // the terminator.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(alphabet[random() % 9]);
    const std::size_t plants = random() % 60;
    // The size test keeps files under 12 bytes free of plants; without it, size - 11 and size - 12
    // could wrap around as unsigned values.
    for (std::size_t i = 0; i + 12 <= size && i < plants; ++i) {
      std::size_t at = random() % (size - 11);
      // Starts a header 0 to 11 bytes before a multiple of 256 KiB, so that it begins on the edge
      // or lies across it, and pulls it back if the file ends sooner.
      if (i % 3 == 0) at = std::min(size - 12, (random() % 4 + 1) * 256 * 1024 - random() % 12);
      // Must come after the line above, which also applies to i == 0.
      if (i == 0) at = size - 12;
      const Data header = Header();
      std::copy(header.begin(), header.end(), bytes.begin() + static_cast<long>(at));
    }
    SCOPED_TRACE("round " + std::to_string(round));
    CheckOriginal(bytes);
  }
}

Data Repeated(const Data& unit, std::size_t times) {
  Data all;
  all.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) all.insert(all.end(), unit.begin(), unit.end());
  return all;
}

TEST(SearchOriginalTest, TheTableKeepsTheFirstThousandFinds) {
  for (const std::size_t headers : {1000U, 1001U, 65535U}) {
    SCOPED_TRACE(headers);
    const auto outcome = CheckOriginal(Repeated(Header(), headers));
    EXPECT_EQ(outcome.waveCount, 1000);
    EXPECT_EQ(outcome.finds.back(), 999 * 12);
  }
}

TEST(SearchOriginalTest, The65536thFindEndsWithAnOverflow) {
  TempDir dir;
  ScanState state;
  RecordingObserver observer(state);
  const auto real = testing::RunSearch(SearchMethod::Original, state,
                                       dir.Write("many", Repeated(Header(), 65536)), observer);
  EXPECT_TRUE(real.overflow);
  // An overflow leaves the full count, whereas a normal end with 65535 finds gives 1000. The find
  // that overflows is neither counted nor reported.
  EXPECT_EQ(real.waveCount, 65535);
  EXPECT_EQ(observer.foundCalls.back(), 65535);
  EXPECT_EQ(state.Waves.WavePositions(1000), 999 * 12);
}

TEST(SearchOriginalTest, ASecondSearchSeesNothingOfTheFirst) {
  TempDir dir;
  ScanState state;
  RecordingObserver observer(state);
  // The first file ends with "RIFF????"; the second starts with "WAVE".
  SearchOriginal(state, dir.Write("a", Cat({Header(), Header(), Header(), Bytes("RIFFxxxx")})), observer);
  // If the last 8 bytes of the first file were carried over, this leading "WAVE" would complete a
  // false match.
  SearchOriginal(state, dir.Write("b", Cat({Bytes("WAVE"), Zeros(20), Header()})), observer);
  EXPECT_EQ(state.Waves.WaveCount(), 1);
  EXPECT_EQ(state.Waves.WavePositions(1), 24);
  // A new search does not clear old slots, so only WaveCount tells which positions are current.
  EXPECT_EQ(state.Waves.WavePositions(2), 12);  // left from the first search
  EXPECT_EQ(state.Waves.WavePositions(3), 24);
}

TEST(SearchOriginalTest, FailedOpensLeaveTheTableAsItWas) {
  TempDir dir;
  ScanState state;
  RecordingObserver observer(state);
  SearchOriginal(state, dir.Write("a", Cat({Header(), Header()})), observer);
  // The codes tell apart a missing file, a missing directory on the way, and a path that is itself
  // a directory.
  const std::pair<std::string, int> cases[] = {
      {dir.Path("missing"), 2}, {dir.Path("nodir/missing"), 3}, {dir.Path(""), 5}};
  for (const auto& [path, code] : cases) {
    const auto real = testing::RunSearch(SearchMethod::Original, state, path, observer);
    EXPECT_EQ(real.ioError, code) << path;
    EXPECT_EQ(real.waveCount, 2);
    EXPECT_EQ(state.Waves.WavePositions(2), 12);
  }
}

TEST(SearchOriginalTest, AnUnreadableFileGivesCode5ForRootToo) {
  TempDir dir;
  const std::string path = dir.Write("locked", Header());
  ::chmod(path.c_str(), 0200);
  ::chmod(dir.Path("").c_str(), 0755);
  // Root can read a file despite mode 0200, so the search runs without privileges, and mode 0755
  // lets that user into the directory. A result of 0 means that no IoError came, which fails the
  // test.
  EXPECT_EQ(testing::RunUnprivileged([&] {
              ScanState state;
              RecordingObserver observer(state);
              try {
                SearchOriginal(state, path, observer);
              } catch (const IoError& error) {
                return *error.Code();
              }
              return 0;
            }),
            5);
}

TEST(SearchOriginalTest, AFileOf2GiBIsRefusedBeforeTheTableChanges) {
  TempDir dir;
  ScanState state;
  RecordingObserver observer(state);
  SearchOriginal(state, dir.Write("one", Header()), observer);
  const std::string big = dir.Write("big", {});
  // This size is one more than the largest signed 32-bit value.
  ASSERT_EQ(::truncate(big.c_str(), std::int64_t{1} << 31), 0);  // sparse
  EXPECT_THROW(SearchOriginal(state, big, observer), OverflowError);
  EXPECT_EQ(state.Waves.WaveCount(), 1);
  EXPECT_FALSE(state.SourceFile.IsOpen());
}

TEST(SearchOriginalTest, DevicesAndFifosAreNotWaitedOn) {
  TempDir dir;
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    ScanState state;
    RecordingObserver observer(state);
    // Opening a fifo without a writer can block and /dev/zero has no end, so returning at all is
    // part of what is checked.
    SearchOriginal(state, path, observer);
    EXPECT_EQ(state.Waves.WaveCount(), 0) << path;
  }
}

}  // namespace
}  // namespace tolvane
