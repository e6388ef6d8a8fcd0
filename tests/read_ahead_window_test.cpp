/*
 * Runs a ReadAheadWindow and a plain ByteWindow over the same random file and demands the same
 * start, bytes and read counts after thousands of random steps. A second test swaps in a pread
 * that fails around one byte, to pin down when a failure met while reading ahead may reach the
 * caller.
 */
#include "scan/read_ahead_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "scan/decoded_source.h"
#include "scan/errors.h"
#include "scan/sys_calls.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::TempDir;
using Data = std::vector<std::uint8_t>;

// The seed is fixed, so a failing step comes back with the same bytes on the next run.
Data RandomBytes(std::size_t count) {
  Data bytes(count);
  std::mt19937 random(11);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

Data Shown(const ReadAheadWindow& window) {
  return {window.Bytes(), window.Bytes() + window.Size()};
}
Data Shown(const ByteWindow& window) { return {window.Bytes(), window.Bytes() + window.Size()}; }

TEST(ReadAheadWindowTest, ShowsWhatAPlainWindowShowsAfterAnyReadsAndMoves) {
  TempDir dir;
  const Data bytes = RandomBytes(200 * 1000 + 17);
  const std::string path = dir.Write("file.bin", bytes);
  CheckedFile file;
  file.OpenExisting(path);
  const std::unique_ptr<ByteSource> reader = FileOrigin(file, 200 * 1000 + 17).NewReader();
  ReadAheadWindow ahead(*reader, ByteWindow::kBlock);
  ByteWindow plain;
  std::mt19937 random(3);
  int peeks = 0;
  // Runs of equal reads (each taken from the read ahead), changes of the
  // count, moves back and forth, reads at and past the end.
  for (int step = 0; step < 3000; ++step) {
    // One step in ten moves, six read 4096 bytes and three read a random count, so that runs of
    // equal reads are common but keep being broken.
    const unsigned choice = random() % 10;
    if (choice == 0) {
      // The file ends at 200017, so some targets lie past its end.
      const std::int64_t to = static_cast<std::int64_t>(random() % 210000);
      ahead.MoveTo(to);
      plain.MoveTo(to);
    } else {
      const std::size_t count = choice < 7 ? 4096 : random() % 9000;
      // A read can keep no more bytes than the window holds, nor more than kMargin, hence the
      // smaller of the two.
      const std::size_t keep =
          std::min<std::size_t>(random() % (ByteWindow::kMargin + 1), plain.Size());
      ASSERT_EQ(ahead.Read(count, keep), plain.Read(file, count, keep)) << step;
    }
    ASSERT_EQ(ahead.Start(), plain.Start()) << step;
    ASSERT_EQ(Shown(ahead), Shown(plain)) << step;
    // A peek across the window's end gives the file's bytes, or nothing.
    const std::int64_t at = ahead.Start() + static_cast<std::int64_t>(random() % 12000);
    const std::size_t count = 1 + random() % 200;
    Data peeked(count);
    if (ahead.Peek(at, peeked.data(), count)) {
      ++peeks;
      ASSERT_LE(at + static_cast<std::int64_t>(count), static_cast<std::int64_t>(bytes.size()));
      ASSERT_EQ(peeked, Data(bytes.begin() + at, bytes.begin() + at + count)) << step;
    }
  }
  // Peek may refuse, which skips the checks in the loop; without this count the test would pass
  // even if it refused each time.
  EXPECT_GT(peeks, 100) << "peeks past the window were tried";
  EXPECT_TRUE(ahead.Peek(ahead.End(), nullptr, 0)) << "nothing to copy: an empty buffer's null";
}

// Reads of the byte at kBad fail with EIO: once (the first time only) or always.
constexpr off_t kBad = 5 * 4096 + 100;
std::atomic<int> failuresLeft{0};

ssize_t FailingPread(int fd, void* buffer, std::size_t count, off_t at) {
  // True when the range read covers kBad: a read of 4096 at 20480 does, one at 16384 ends just
  // before it.
  if (at <= kBad && kBad < at + static_cast<off_t>(count) && failuresLeft.load() != 0) {
    // A count of -1 is never lowered, so that the failure lasts.
    if (failuresLeft > 0) --failuresLeft;
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buffer, count, at);
}

TEST(ReadAheadWindowTest, OnlyAReadOfBytesAskedForRaisesAnError) {
  TempDir dir;
  const Data bytes = RandomBytes(16 * 4096);
  const std::string path = dir.Write("file.bin", bytes);
  sys::Calls calls = sys::Active();
  calls.pread = FailingPread;
  const sys::ScopedSysCalls failing(calls);
  struct Case {
    const char* name;
    int failures;  // -1: always
    bool movePast;
    bool raises;
  };
  for (const Case& c :
       {Case{"a read ahead failed once, the read asked for does not", 1, false, false},
        Case{"every read fails", -1, false, true},
        Case{"the failing bytes are never asked for", -1, true, false}}) {
    SCOPED_TRACE(c.name);
    failuresLeft = c.failures;
    CheckedFile file;
    file.OpenExisting(path);
    const std::unique_ptr<ByteSource> reader =
        FileOrigin(file, static_cast<std::int64_t>(bytes.size())).NewReader();
    ReadAheadWindow window(*reader, 4096);
    // The first read has nothing to keep; the later ones carry three bytes over.
    std::size_t keep = 0;
    // Five blocks end at 20480, just before the block with kBad, so the next block can already
    // have failed in the read ahead without the caller having asked for it.
    for (int block = 0; block < 5; ++block) {
      ASSERT_EQ(window.Read(4096, keep), 4096U);
      keep = 3;
    }
    if (c.movePast) {
      // 28672 lies beyond the block with kBad, so its failure must stay unseen.
      window.MoveTo(7 * 4096);
      keep = 0;
    }
    const std::int64_t at = window.End();
    if (c.raises) {
      EXPECT_THROW(window.Read(4096, keep), IoError);
      EXPECT_EQ(window.Start(), at - 3) << "the kept bytes stay, to read again";
      EXPECT_EQ(window.Size(), 3U);
    } else {
      ASSERT_EQ(window.Read(4096, keep), 4096U);
      EXPECT_EQ(Shown(window), Data(bytes.begin() + window.Start(), bytes.begin() + window.End()));
    }
  }
}

}  // namespace
}  // namespace tolvane
