#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <random>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "engine/decoded_source.h"
#include "engine/helper_threads.h"
#include "engine/read_ahead_window.h"
#include "engine/split_read_window.h"
#include "io/sys_calls.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::TempDir;
using Data = std::vector<std::uint8_t>;

Data RandomBytes(std::size_t count) {
  Data bytes(count);
  std::mt19937 random(11);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

Data Shown(const WalkWindow& window) { return {window.Bytes(), window.Bytes() + window.Size()}; }
Data Shown(const ByteWindow& window) { return {window.Bytes(), window.Bytes() + window.Size()}; }

/// The parts of a split window's last read its scans were given, as
/// [from, to) of the window's bytes, each with the bytes it saw there.
struct Part {
  bool scanned = false;
  std::size_t from = 0;
  std::size_t to = 0;
  Data bytes;
};

/// A split window reading through its own two readers of file, whose scans
/// note the parts they were given.
class SplitWindow {
 public:
  SplitWindow(const CheckedFile& file, std::int64_t size, std::size_t capacity)
      : first_(FileOrigin(file, size).NewReader()),
        second_(FileOrigin(file, size).NewReader()),
        window_(*first_, *second_, capacity,
                [this](int part, const std::uint8_t* bytes, std::size_t from, std::size_t to) {
                  parts_[part] = {true, from, to, Data(bytes + from, bytes + to)};
                },
                threads_, threads_.TryForHelper()) {}
  SplitReadWindow& Window() { return window_; }
  std::size_t Read(std::size_t count, std::size_t keep) {
    parts_[0] = parts_[1] = Part{};
    return window_.Read(count, keep);
  }
  /// Whether the scans were given every byte of the window once, part 0
  /// from its start, each as the window shows it.
  void ExpectPartsCoverTheWindow() const {
    const Data shown = Shown(window_);
    ASSERT_TRUE(parts_[0].scanned);
    EXPECT_EQ(parts_[0].from, 0U);
    // A first half that came short (the file's end) leaves the helper's
    // read out of the window, though it may have been scanned.
    if (parts_[1].scanned && parts_[1].from > window_.Size()) {
      EXPECT_EQ(parts_[0].to, shown.size());
      return;
    }
    const std::size_t end = parts_[1].scanned ? parts_[1].to : parts_[0].to;
    EXPECT_EQ(end, shown.size());
    if (parts_[1].scanned) {
      EXPECT_EQ(parts_[1].from, parts_[0].to);
    }
    for (const Part& part : parts_) {
      if (part.scanned) {
        EXPECT_EQ(part.bytes, Data(shown.begin() + part.from, shown.begin() + part.to));
      }
    }
  }
  bool Split() const { return parts_[1].scanned; }

 private:
  std::unique_ptr<ByteSource> first_;
  std::unique_ptr<ByteSource> second_;
  std::array<Part, 2> parts_;
  HelperThreads threads_{2};
  SplitReadWindow window_;
};

TEST(SplitReadWindowTest, ShowsWhatAPlainWindowShowsAndScansEachByteOnce) {
  TempDir dir;
  const std::int64_t size = 700 * 1000 + 17;
  const Data bytes = RandomBytes(static_cast<std::size_t>(size));
  const std::string path = dir.Write("file.bin", bytes);
  CheckedFile file;
  file.OpenExisting(path);
  constexpr std::size_t kCapacity = 4 * SplitReadWindow::kSplitFrom;
  SplitWindow split(file, size, kCapacity);
  ByteWindow plain(kCapacity);
  std::mt19937 random(5);
  int splits = 0;
  // Reads large and small (split or not), moves back and forth, reads at
  // and past the end.
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const unsigned choice = random() % 8;
    if (choice == 0) {
      const std::int64_t to = static_cast<std::int64_t>(random() % 720000);
      split.Window().MoveTo(to);
      plain.MoveTo(to);
    } else {
      const std::size_t count = choice < 5 ? kCapacity : random() % kCapacity;
      const std::size_t keep = std::min<std::size_t>(random() % 4, plain.Size());
      ASSERT_EQ(split.Read(count, keep), plain.Read(file, count, keep));
      split.ExpectPartsCoverTheWindow();
      splits += split.Split() ? 1 : 0;
    }
    ASSERT_EQ(split.Window().Start(), plain.Start());
    ASSERT_EQ(Shown(split.Window()), Shown(plain));
  }
  EXPECT_GT(splits, 50) << "reads were split";
}

TEST(ReadAheadWindowTest, ShowsWhatAPlainWindowShowsAfterAnyReadsAndMoves) {
  TempDir dir;
  const Data bytes = RandomBytes(200 * 1000 + 17);
  const std::string path = dir.Write("file.bin", bytes);
  CheckedFile file;
  file.OpenExisting(path);
  const std::unique_ptr<ByteSource> reader = FileOrigin(file, 200 * 1000 + 17).NewReader();
  HelperThreads threads(2);
  ReadAheadWindow ahead(*reader, ByteWindow::kBlock, threads, threads.TryForHelper());
  ByteWindow plain;
  std::mt19937 random(3);
  int peeks = 0;
  // Runs of equal reads (each taken from the read ahead), changes of the
  // count, moves back and forth, reads at and past the end.
  for (int step = 0; step < 3000; ++step) {
    const unsigned choice = random() % 10;
    if (choice == 0) {
      const std::int64_t to = static_cast<std::int64_t>(random() % 210000);
      ahead.MoveTo(to);
      plain.MoveTo(to);
    } else {
      const std::size_t count = choice < 7 ? 4096 : random() % 9000;
      const std::size_t keep =
          std::min<std::size_t>(random() % (ByteWindow::kMargin + 1), plain.Size());
      ASSERT_EQ(ahead.Read(count, keep), plain.Read(file, count, keep)) << step;
    }
    ASSERT_EQ(ahead.Start(), plain.Start()) << step;
    ASSERT_EQ(Shown(ahead), Shown(plain)) << step;
    // A peek past the window's end gives the file's bytes from there on,
    // as many as were read ahead, or nothing.
    const std::int64_t at = ahead.End() + static_cast<std::int64_t>(random() % 6000);
    const std::size_t count = 1 + random() % 200;
    Data peeked(count);
    if (const std::size_t copied = ahead.Peek(at, peeked.data(), count); copied > 0) {
      ++peeks;
      ASSERT_LE(at + static_cast<std::int64_t>(copied), static_cast<std::int64_t>(bytes.size()));
      peeked.resize(copied);
      ASSERT_EQ(peeked, Data(bytes.begin() + at, bytes.begin() + at + copied)) << step;
    }
  }
  EXPECT_GT(peeks, 100) << "peeks past the window were tried";
  EXPECT_EQ(ahead.Peek(ahead.End(), nullptr, 0), 0U) << "nothing to copy: an empty buffer's null";
}

/// A source of bytes held in memory that calls before() at the start of
/// each read and after() at its end.
class GatedSource final : public ByteSource {
 public:
  GatedSource(const Data& bytes, std::function<void()> before, std::function<void()> after)
      : bytes_(bytes), before_(std::move(before)), after_(std::move(after)) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    before_();
    count = std::min(count, bytes_.size() - static_cast<std::size_t>(pos));
    std::memcpy(out, bytes_.data() + pos, count);
    after_();
    return count;
  }

 private:
  const Data& bytes_;
  const std::function<void()> before_;
  const std::function<void()> after_;
};

/// A count that one thread raises and another waits to see reach a value:
/// the gate that puts the two threads of a split read in a certain order.
class Gate {
 public:
  void Raise() {
    {
      const std::lock_guard lock(mutex_);
      ++count_;
    }
    raised_.notify_all();
  }
  void WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    raised_.wait(lock, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable raised_;
  std::size_t count_ = 0;
};

// The thread that waits for the other at a read is given more of the next
// one, a 256th of it a read, up to three quarters of it. The gates make
// every read's order certain: either the caller finds the helper still
// reading its half, or the helper is done before the caller asks.
TEST(SplitReadWindowTest, TheThreadThatWaitsIsGivenMoreOfTheNextRead) {
  constexpr std::size_t kCapacity = 4 * SplitReadWindow::kSplitFrom;
  constexpr std::size_t kReads = 70;  // past the most the split leans
  const Data bytes = RandomBytes(kReads * kCapacity);
  for (const bool callerWaits : {true, false}) {
    SCOPED_TRACE(callerWaits ? "the caller waits for the helper" : "the helper waits");
    Gate helperBegun;   // the helper has taken its half of a read
    Gate callerWaited;  // the caller found the helper reading
    Gate helperDone;    // the helper has handed its half over
    std::size_t callerReads = 0;
    std::size_t helperReads = 0;
    GatedSource first(
        bytes,
        [&] {
          ++callerReads;
          (callerWaits ? helperBegun : helperDone).WaitFor(callerReads);
        },
        [] {});
    GatedSource second(
        bytes,
        [&] {
          ++helperReads;
          helperBegun.Raise();
          if (callerWaits) callerWaited.WaitFor(helperReads);
        },
        [] {});
    std::size_t helperPart = 0;
    HelperThreads threads(2);
    SplitReadWindow window(
        first, second, kCapacity,
        [&](int part, const std::uint8_t*, std::size_t from, std::size_t to) {
          if (part == 1) helperPart = to - from;
        },
        threads, threads.TryForHelper(), [&](SplitReadWindow::HandOver handOver) {
          (handOver == SplitReadWindow::HandOver::CallerWaits ? callerWaited : helperDone).Raise();
        });
    std::vector<std::size_t> helperParts;
    for (std::size_t read = 0; read < kReads; ++read) {
      ASSERT_EQ(window.Read(kCapacity, 0), kCapacity);
      const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(read * kCapacity);
      ASSERT_EQ(Shown(window), Data(at, at + kCapacity));
      helperParts.push_back(helperPart);
    }
    EXPECT_EQ(helperParts.front(), kCapacity / 2);
    if (callerWaits) {
      EXPECT_TRUE(std::is_sorted(helperParts.rbegin(), helperParts.rend()));
      EXPECT_EQ(helperParts.back(), kCapacity / 4);
    } else {
      EXPECT_TRUE(std::is_sorted(helperParts.begin(), helperParts.end()));
      EXPECT_EQ(helperParts.back(), kCapacity * 3 / 4);
    }
  }
}

// A scan that throws while the helper reads the other half: the read waits
// for the helper and raises the scan's error, and the window ends (a quit
// stored over a read under way was lost, and the window's end never came).
TEST(SplitReadWindowTest, AScanThatThrowsLeavesNoReadUnderWay) {
  constexpr std::size_t kCapacity = 2 * SplitReadWindow::kSplitFrom;
  const Data bytes = RandomBytes(kCapacity);
  Gate helperBegun;
  Gate callerWaited;
  GatedSource first(bytes, [&] { helperBegun.WaitFor(1); }, [] {});
  GatedSource second(bytes, [&] { helperBegun.Raise(); callerWaited.WaitFor(1); }, [] {});
  HelperThreads threads(2);
  {
    SplitReadWindow window(
        first, second, kCapacity,
        [](int part, const std::uint8_t*, std::size_t, std::size_t) {
          if (part == 0) throw std::runtime_error("scan failed");
        },
        threads, threads.TryForHelper(), [&](SplitReadWindow::HandOver handOver) {
          if (handOver == SplitReadWindow::HandOver::CallerWaits) callerWaited.Raise();
        });
    EXPECT_THROW(window.Read(kCapacity, 0), std::runtime_error);
    EXPECT_EQ(window.Size(), 0U);
  }
  EXPECT_TRUE(threads.TryForHelper()) << "the helper's core is free again";
}

/// A source that notes where each read starts, as a decoded stream, which
/// reads only forward cheaply, would need to know.
class NotingSource final : public ByteSource {
 public:
  explicit NotingSource(Data bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) override {
    reads.push_back(pos);
    if (pos >= Size()) return 0;
    count = std::min(count, bytes_.size() - static_cast<std::size_t>(pos));
    std::memcpy(out, bytes_.data() + pos, count);
    return count;
  }
  std::vector<std::int64_t> reads;

 private:
  const Data bytes_;
};

TEST(ReadAheadWindowTest, AWalkToTheEndReadsEveryByteOnce) {
  // The last read ahead comes up short, at the source's end, where the
  // walk asks for what is left: taken as it is, not read again from behind
  // where the source has got to.
  for (const std::size_t size : {std::size_t{5 * 4096 + 123}, std::size_t{5 * 4096}}) {
    SCOPED_TRACE(size);
    const Data bytes = RandomBytes(size);
    NotingSource source(bytes);
    Data walked;
    {
      HelperThreads threads(2);
      ReadAheadWindow window(source, 4096, threads, threads.TryForHelper());
      std::size_t keep = 0;
      // As a walk that knows the size asks for no more than is left.
      const auto left = [&] { return std::min<std::size_t>(4096, size - window.End()); };
      while (window.End() < static_cast<std::int64_t>(size) && window.Read(left(), keep) > 0) {
        walked.insert(walked.end(), window.Bytes() + keep, window.Bytes() + window.Size());
        keep = std::min<std::size_t>(3, window.Size());
      }
    }
    EXPECT_EQ(walked, bytes);
    EXPECT_TRUE(std::is_sorted(source.reads.begin(), source.reads.end()));
    EXPECT_EQ(std::adjacent_find(source.reads.begin(), source.reads.end()), source.reads.end())
        << "a position read twice";
  }
}

// Reads of the byte at badByte fail with EIO: once (the first time only) or always.
std::atomic<off_t> badByte{5 * 4096 + 100};
std::atomic<int> failuresLeft{0};

ssize_t FailingPread(int fd, void* buffer, std::size_t count, off_t at) {
  if (at <= badByte && badByte < at + static_cast<off_t>(count) && failuresLeft.load() != 0) {
    if (failuresLeft > 0) --failuresLeft;
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buffer, count, at);
}

TEST(ReadAheadWindowTest, OnlyAReadOfBytesAskedForRaisesAnError) {
  TempDir dir;
  badByte = 5 * 4096 + 100;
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
    HelperThreads threads(2);
    ReadAheadWindow window(*reader, 4096, threads, threads.TryForHelper());
    std::size_t keep = 0;
    for (int block = 0; block < 5; ++block) {
      ASSERT_EQ(window.Read(4096, keep), 4096U);
      keep = 3;
    }
    if (c.movePast) {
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

TEST(SplitReadWindowTest, OnlyAReadOfBytesAskedForRaisesAnError) {
  constexpr std::size_t kRead = 2 * SplitReadWindow::kSplitFrom;
  TempDir dir;
  const Data bytes = RandomBytes(4 * kRead);
  // In the last quarter of the second read: the helper's, however the
  // split leans.
  badByte = kRead + 3 * kRead / 4 + 100;
  const std::string path = dir.Write("file.bin", bytes);
  sys::Calls calls = sys::Active();
  calls.pread = FailingPread;
  const sys::ScopedSysCalls failing(calls);
  for (const auto& [name, failures, raises] :
       {std::tuple{"a half failed once: read again, not raised", 1, false},
        std::tuple{"every read of it fails", -1, true}}) {
    SCOPED_TRACE(name);
    failuresLeft = failures;
    CheckedFile file;
    file.OpenExisting(path);
    SplitWindow split(file, static_cast<std::int64_t>(bytes.size()), kRead);
    ASSERT_EQ(split.Read(kRead, 0), kRead);
    const std::int64_t at = split.Window().End();
    if (raises) {
      EXPECT_THROW(split.Read(kRead, 3), IoError);
      EXPECT_EQ(split.Window().Start(), at - 3) << "the kept bytes stay, to read again";
      EXPECT_EQ(split.Window().Size(), 3U);
    } else {
      ASSERT_EQ(split.Read(kRead, 3), kRead);
      split.ExpectPartsCoverTheWindow();
      EXPECT_EQ(Shown(split.Window()),
                Data(bytes.begin() + split.Window().Start(), bytes.begin() + split.Window().End()));
    }
  }
}

}  // namespace
}  // namespace tolvane
