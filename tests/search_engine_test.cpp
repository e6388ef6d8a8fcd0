// The search engine without the table: 64-bit offsets, every find, unsigned
// chunk lengths for the alternate walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "base/errors.h"
#include "engine/byte_window.h"
#include "engine/search.h"
#include "io/sys_calls.h"
#include "support/recording_observer.h"
#include "support/reference_model.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Le32;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;
using Offsets = std::vector<std::int64_t>;

constexpr std::int64_t k2GiB = std::int64_t{1} << 31;
constexpr std::int64_t k4GiB = std::int64_t{1} << 32;

/// Keeps every find, and checks that each is counted before it is kept.
class CollectingSink final : public FindSink {
 public:
  void Begin(std::int64_t) override {}
  std::uint64_t Count(std::int64_t offset) override {
    counted_ = offset;
    return finds.size() + 1;
  }
  bool Keep(std::uint64_t number, const Find& find) override {
    EXPECT_EQ(number, finds.size() + 1);
    EXPECT_EQ(find.offset, counted_);
    finds.push_back(find.offset);
    return finds.size() < wanted;
  }

  /// The search ends once this many finds have been kept.
  std::size_t wanted = SIZE_MAX;

  Offsets finds;

 private:
  std::int64_t counted_ = -1;
};

Offsets SearchUnlimited(SearchMethod method, const std::string& path, LengthField length,
                        bool skipHoles = true) {
  ScanState state;
  testing::BatchingObserver observer(64 * 1024);
  CollectingSink sink;
  SearchInto(method, state, path, observer, sink, {length, skipHoles});
  EXPECT_FALSE(state.SourceFile.IsOpen());
  EXPECT_EQ(observer.foundCalls.size(), sink.finds.size());
  return sink.finds;
}

Data Header() { return Bytes("RIFF\x24\0\0\0WAVE"); }

/// A length field of any 32 bits.
Data Field(std::uint32_t bits) { return Le32(static_cast<std::int32_t>(bits)); }

TEST(SearchEngineTest, WavesAroundTwoAndFourGiBAreFoundAtTheirOffsets) {
  TempDir dir;
  // Below, across and above each limit.
  const Offsets planted{k2GiB - 30, k2GiB - 6, k2GiB + 10, k4GiB - 30, k4GiB - 6, k4GiB + 100};
  std::vector<TempDir::Piece> pieces;
  for (const std::int64_t offset : planted) pieces.push_back({offset, Header()});
  const std::string path = dir.WriteSparse("big", k4GiB + 4096, pieces);
  // Passing over the holes finds what reading every byte finds.
  for (const bool skipHoles : {true, false}) {
    SCOPED_TRACE(skipHoles ? "holes skipped" : "holes read");
    EXPECT_EQ(SearchUnlimited(SearchMethod::Original, path, LengthField::Unsigned, skipHoles),
              planted);
  }
}

TEST(SearchEngineTest, TheAlternateWalkSkipsBodiesPastTwoAndFourGiB) {
  TempDir dir;
  const std::string path = dir.WriteSparse(
      "big", k4GiB + 4096,
      {
          {k2GiB - 12, Cat({Bytes("RIFF"), Field(0)})},  // resumes at 2 GiB - 4
          // Its body, 2 GiB - 40 bytes, ends at 4 GiB - 30: the tag inside is skipped.
          {k2GiB + 2, Cat({Bytes("RIFF"), Field(0x7FFFFFD8)})},
          {k2GiB + 100, Bytes("RIFF")},
          {k4GiB - 12, Cat({Bytes("RIFF"), Field(0)})},
          // Read as signed this length would jump 256 bytes back to the find
          // before; as RIFF readers read it, it reaches past the end.
          {k4GiB + 20, Cat({Bytes("RIFF"), Field(0xFFFFFF00)})},
          {k4GiB + 40, Bytes("RIFF")},
      });
  EXPECT_EQ(SearchUnlimited(SearchMethod::Alternate, path, LengthField::Unsigned),
            (Offsets{k2GiB - 12, k2GiB + 2, k4GiB - 12, k4GiB + 20}));
}

TEST(SearchEngineTest, TheLengthFieldIsReadAsAsked) {
  TempDir dir;
  const std::string path =
      dir.Write("f", Cat({Bytes("xyRIFF"), Field(0xFFFFFFFC), Bytes("RIFF"), Field(4)}));
  // Signed, the walk goes 4 bytes back into the length field and finds the
  // second tag; unsigned, the first chunk reaches past the end.
  EXPECT_EQ(SearchUnlimited(SearchMethod::Alternate, path, LengthField::Signed), (Offsets{2, 10}));
  EXPECT_EQ(SearchUnlimited(SearchMethod::Alternate, path, LengthField::Unsigned), (Offsets{2}));
}

/// Random files of back-to-back and scattered chunks, lengths never negative
/// (where signed and unsigned readings agree) and not past 2 GiB.
Data RandomChunks(std::mt19937& random) {
  Data bytes;
  const std::size_t target = std::uniform_int_distribution<std::size_t>(0, 300000)(random);
  while (bytes.size() < target) {
    switch (random() % 5) {
      case 0:
        bytes.push_back(static_cast<std::uint8_t>("RIFWAVExy"[random() % 9]));
        break;
      case 1: {
        const std::int32_t lengths[] = {
            0, 1, 4, 36, 4096, 1000000, static_cast<std::int32_t>(random() % 100000)};
        const std::int32_t length = lengths[random() % std::size(lengths)];
        const Data body(static_cast<std::size_t>(std::min(length, 3000)), 'b');
        const Data chunk = Chunk(length, Cat({Bytes("WAVE"), body}));
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        break;
      }
      case 2: {
        const Data header = Header();
        bytes.insert(bytes.end(), header.begin(), header.end());
        break;
      }
      default:
        bytes.insert(bytes.end(), random() % 2000, static_cast<std::uint8_t>(random()));
    }
  }
  return bytes;
}

TEST(SearchEngineTest, BothMethodsListWhatTheModelsFindWithoutTheCap) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    const Data bytes = RandomChunks(random);
    const std::string path = dir.Write("f", bytes);
    for (const SearchMethod method : {SearchMethod::Original, SearchMethod::Alternate}) {
      const model::Outcome expected =
          method == SearchMethod::Original ? model::Original(bytes) : model::Alternate(bytes);
      ASSERT_FALSE(expected.overflow);
      const Offsets modelFinds(expected.finds.begin(), expected.finds.end());
      for (const LengthField length : {LengthField::Signed, LengthField::Unsigned}) {
        if (expected.ioError) {
          // A length field cut off by the end: the finds before it are out.
          CollectingSink sink;
          ScanState state;
          testing::BatchingObserver observer(977);
          EXPECT_THROW(SearchInto(method, state, path, observer, sink, {length, true}), IoError);
          EXPECT_EQ(sink.finds, modelFinds);
        } else {
          EXPECT_EQ(SearchUnlimited(method, path, length), modelFinds);
        }
      }
    }
  }
}

TEST(SearchEngineTest, SeventyThousandFindsAreAllDeliveredInOrder) {
  TempDir dir;
  Data bytes;
  for (int i = 0; i < 70000; ++i) {
    const Data header = Header();
    bytes.insert(bytes.end(), header.begin(), header.end());
  }
  const std::string path = dir.Write("many", bytes);
  Offsets expected;
  for (std::int64_t i = 0; i < 70000; ++i) expected.push_back(12 * i);
  EXPECT_EQ(SearchUnlimited(SearchMethod::Original, path, LengthField::Unsigned), expected);
  // Each header's length, 36, jumps over the next two headers and into the third.
  // Each header's length, 36, lands the walk on the "WAVE" of the third
  // header after it: every fourth header is a chunk of its own.
  Offsets walked;
  for (std::int64_t i = 0; i < 70000 / 4; ++i) walked.push_back(48 * i);
  EXPECT_EQ(SearchUnlimited(SearchMethod::Alternate, path, LengthField::Unsigned), walked);
}

TEST(SearchEngineTest, TheTableSearchStillRefusesWhatItCannotHold) {
  TempDir dir;
  const std::string path = dir.WriteSparse("big", k2GiB, {{0, Header()}});
  ScanState state;
  testing::RecordingObserver observer(state);
  EXPECT_THROW(SearchOriginal(state, path, observer), OverflowError);
  EXPECT_EQ(SearchUnlimited(SearchMethod::Original, path, LengthField::Signed), (Offsets{0}));
}

TEST(SearchEngineTest, ASinkThatWantsNoMoreEndsTheSearchWithNothingMoreRead) {
  // Every read past the first block fails: a search that went on after the
  // first find would meet the error.
  const auto block = static_cast<std::size_t>(ByteWindow::kBlock);
  TempDir dir;
  const std::string path =
      dir.Write("f", Cat({Chunk(4, Bytes("WAVE")), Data(2 * block, 'x'), Header()}));
  sys::Calls calls = sys::Active();
  calls.pread = [](int fd, void* buffer, std::size_t count, off_t at) -> ssize_t {
    if (at >= static_cast<off_t>(ByteWindow::kBlock)) {
      errno = EIO;
      return -1;
    }
    return ::pread(fd, buffer, count, at);
  };
  const sys::ScopedSysCalls failing(calls);
  for (const SearchMethod method : {SearchMethod::Original, SearchMethod::Alternate}) {
    SCOPED_TRACE(method == SearchMethod::Original ? "original" : "alternate");
    CollectingSink sink;
    sink.wanted = 1;
    ScanState state;
    testing::BatchingObserver observer(977);
    EXPECT_NO_THROW(SearchInto(method, state, path, observer, sink, kUnlimitedRules));
    EXPECT_EQ(sink.finds, Offsets{0});
    EXPECT_FALSE(state.SourceFile.IsOpen());
  }
}

}  // namespace
}  // namespace tolvane
