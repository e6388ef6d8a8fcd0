// Both searches on files that fail, shrink or grow under them: buffered
// reading must give what single reads of the live file would give.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <limits>

#include "engine/byte_window.h"
#include "io/sys_calls.h"
#include "support/recording_observer.h"
#include "support/search_runner.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Le32;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

Data Header() { return Bytes("RIFF\x24\0\0\0WAVE"); }

/// Bytes [from, to) of every file read give EIO, like a bad sector.
struct BadBytes {
  // The range is static because Pread is a plain function without an object, so only one BadBytes
  // can be in use at a time.
  static inline off_t from = 0;
  static inline off_t to = 0;
  // Both ranges are half-open: with [30, 31) bad, a 4-byte read at 27 hits and one at 31 does not.
  static bool Hits(off_t at, std::size_t count) {
    return at < to && at + static_cast<off_t>(count) > from;
  }
  static ssize_t Pread(int fd, void* buffer, std::size_t count, off_t at) {
    // One bad byte fails the whole read, with no short count for the good bytes before it, so a
    // long read can fail where a shorter one would succeed.
    if (Hits(at, count)) {
      errno = EIO;
      return -1;
    }
    return ::pread(fd, buffer, count, at);
  }

  BadBytes(off_t first, off_t end) : scope(Calls()) {
    from = first;
    to = end;
  }
  static sys::Calls Calls() {
    // Starts from the active calls so that everything but pread keeps working as before.
    sys::Calls calls = sys::Active();
    calls.pread = &Pread;
    return calls;
  }
  sys::ScopedSysCalls scope;
};

TEST(SearchChangingFileTest, AlternateNeverSeesABadSectorItsWalkJumpsOver) {
  const Data big(200000, 'b');
  struct Case {
    const char* name;
    Data bytes;
    off_t badFrom, badTo;
    std::vector<std::int32_t> finds;
    std::optional<int> ioError;
  };
  // An error may show only if the walk needs the bad byte itself. In the second case it needs
  // bytes 0 to 7 and resumes at 28, so a longer first read that fails must not end the search. In
  // the fourth, the tag at 30 cannot be completed; in the last, the tag at 28 is stored before its
  // length at 32 to 35 fails. A system error is expected as 1000 + errno.
  const Case cases[] = {
      {"inside a big body", Cat({Chunk(200000, big), Chunk(4, Bytes("WAVE")), Bytes("tail")}),
       100000, 100512, {0, 200008}, {}},
      {"just behind a length field", Cat({Chunk(20, Data(20, 'b')), Chunk(0, {})}), 8, 28,
       {0, 28}, {}},
      {"at the end of a body, beside the next tag",
       Cat({Chunk(200000, big), Chunk(0, {}), Bytes("xyz")}), 200000, 200008, {0, 200008}, {}},
      {"in a byte the walk reads", Cat({Chunk(20, Data(20, 'b')), Bytes("xxRIFF"), Le32(0)}), 30,
       31, {0}, 1000 + EIO},
      {"in a length field", Cat({Chunk(20, Data(20, 'b')), Chunk(0, {})}), 33, 34, {0, 28},
       1000 + EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("image", c.bytes);
    ScanState state;
    testing::RecordingObserver observer(state);
    const BadBytes bad(c.badFrom, c.badTo);
    const auto real = testing::RunSearch(SearchMethod::Alternate, state, path, observer);
    EXPECT_EQ(real.finds, c.finds);
    EXPECT_EQ(real.ioError, c.ioError);
  }
}

/// Runs action inside its n-th Pump(): the user interface changing the
/// file, or stopping, while the search waits.
class ActingObserver final : public SearchObserver {
 public:
  // The count starts at 1 and the action runs once, at the pump where it equals n.
  ActingObserver(std::uint64_t n, std::function<void()> action) : n_(n), action_(std::move(action)) {}
  void Found(std::uint64_t) override {}
  void Pump() override {
    if (++pumps_ == n_) action_();
  }

 private:
  std::uint64_t n_;
  std::uint64_t pumps_ = 0;
  std::function<void()> action_;
};

// A fatal assertion needs a void function and leaves only this helper, so the calling test goes on
// after a failure.
void Resize(const std::string& path, off_t size) { ASSERT_EQ(::truncate(path.c_str(), size), 0); }

// The file must exist already. Its other bytes are kept, and a write past the end leaves a gap
// that reads as zeros.
void WriteAt(const std::string& path, off_t at, const Data& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST(SearchChangingFileTest, AFileCutDuringTheSearchEndsItWhereItsReadsMeetTheNewEnd) {
  // A find is made of bytes that a read gave: those read before the cut are
  // searched whole, nothing past what the reads give after it.
  const auto block = static_cast<std::size_t>(ByteWindow::kBlock);
  Data far(400000, 'x');
  for (const std::size_t at : {0, 150000, 300000}) {
    const Data header = Header();
    std::copy(header.begin(), header.end(), far.begin() + static_cast<std::ptrdiff_t>(at));
  }
  struct Case {
    const char* name;
    SearchMethod method;
    Data bytes;
    std::uint64_t cutAtPump;
    off_t cutTo;
    std::vector<std::int32_t> finds;
  };
  // By the first pump some bytes are already in memory. The alternate walk therefore still finds a
  // tag at 20 after a cut to 10, but not one at 1000. The original search reads by blocks, so its
  // header at 1012 survives and the one at block + 12 is lost. A cut to 160000 keeps the header at
  // 150000 and drops the one at 300000.
  const Case cases[] = {
      {"alternate, a find in the bytes already read",
       SearchMethod::Alternate,
       Cat({Data(20, 'x'), Chunk(0, {})}),
       1,
       10,
       {20}},
      {"alternate, a find far behind",
       SearchMethod::Alternate,
       Cat({Data(1000, 'x'), Chunk(0, {})}),
       1,
       10,
       {}},
      {"alternate, ahead of the walk", SearchMethod::Alternate, far, 100, 160000, {0, 150000}},
      {"original, in the same block",
       SearchMethod::Original,
       Cat({Header(), Data(1000, 'x'), Header()}),
       1,
       10,
       {0, 1012}},
      {"original, in the next block",
       SearchMethod::Original,
       Cat({Header(), Data(block, 'x'), Header()}),
       1,
       10,
       {0}},
      {"original, ahead of the scan", SearchMethod::Original, far, 1, 160000, {0, 150000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("f", c.bytes);
    ScanState state;
    ActingObserver observer(c.cutAtPump, [&] { Resize(path, c.cutTo); });
    const auto real = testing::RunSearch(c.method, state, path, observer);
    EXPECT_EQ(real.finds, c.finds);
    // Meeting the new end is a normal end, as no cut falls inside a length field that is still to
    // be read.
    EXPECT_EQ(real.ioError, std::nullopt);
  }
}

TEST(SearchChangingFileTest, AFileThatGrowsIsWalkedToItsNewEndButNeverPast2GiB) {
  {
    SCOPED_TRACE("alternate, grown by a chunk");
    TempDir dir;
    const std::string path = dir.Write("f", Bytes("ab"));
    ScanState state;
    // The file grows while the walk is on its first byte, so the chunk is found only if the size
    // is asked again at the old end.
    ActingObserver observer(1, [&] { WriteAt(path, 2, Chunk(0, {})); });
    EXPECT_EQ(testing::RunSearch(SearchMethod::Alternate, state, path, observer).finds,
              (std::vector<std::int32_t>{2}));
  }
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  {
    SCOPED_TRACE("alternate, a tag grown past 2 GiB");
    TempDir dir;
    // The first chunk's body ends 8 bytes before 2 GiB; the file is short
    // until the search is under way.
    const std::string path = dir.Write("f", Chunk(static_cast<std::int32_t>(kLimit - 15), {}));
    ScanState state;
    // The length 2147483632 leads to 2147483640. From there the walk passes 8 zero bytes of the
    // gap and meets a tag at 2147483648, one more than a signed 32-bit offset can hold.
    ActingObserver observer(1, [&] { WriteAt(path, kLimit + 1, Cat({Chunk(0, {}), Bytes("x")})); });
    const auto real = testing::RunSearch(SearchMethod::Alternate, state, path, observer);
    EXPECT_TRUE(real.overflow);
    EXPECT_EQ(real.finds, (std::vector<std::int32_t>{0})) << "no wrapped offset stored";
  }
  {
    SCOPED_TRACE("original, grown past 2 GiB");
    TempDir dir;
    const std::string path = dir.Write("f", Cat({Header(), Header()}));
    ScanState state;
    // The first pump belongs to the find at 0, when the size has already been measured as 24.
    ActingObserver observer(1, [&] { WriteAt(path, kLimit + 1, Header()); });
    const auto real = testing::RunSearch(SearchMethod::Original, state, path, observer);
    EXPECT_EQ(real.finds, (std::vector<std::int32_t>{0, 12})) << "walked to the size it measured";
    EXPECT_FALSE(real.overflow);
  }
}

TEST(SearchChangingFileTest, AStopEndsTheSearchBeforeAnyFurtherRead) {
  const auto block = static_cast<std::int64_t>(ByteWindow::kBlock);
  struct Case {
    const char* name;
    SearchMethod method;
    Data bytes;
    std::uint64_t stopAtPump;
    std::vector<std::int32_t> finds;
  };
  const Case cases[] = {
      // The byte completing the tag is pumped 4th; the skip leaves the buffer.
      {"alternate", SearchMethod::Alternate,
       Cat({Chunk(static_cast<std::int32_t>(block), Data(static_cast<std::size_t>(block), 'b')),
            Chunk(0, {})}),
       4, {0}},
      {"original", SearchMethod::Original,
       Cat({Header(), Data(static_cast<std::size_t>(block), 'x'), Header()}), 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("f", c.bytes);
    ScanState state;
    std::optional<BadBytes> bad;
    ActingObserver observer(c.stopAtPump, [&] {
      state.StopRequested = true;
      bad.emplace(0, std::numeric_limits<off_t>::max());  // every later read fails
    });
    const auto real = testing::RunSearch(c.method, state, path, observer);
    bad.reset();
    // No error means that nothing was read after the stop, since such a read would have failed.
    EXPECT_EQ(real.ioError, std::nullopt);
    EXPECT_EQ(real.finds, c.finds);
    EXPECT_EQ(real.waveCount, c.finds.size());
  }
}

}  // namespace
}  // namespace tolvane
