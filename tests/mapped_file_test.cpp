// A mapping whose pages are cut from under it: the program lives on.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "scan/checked_file.h"
#include "scan/mapped_file.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

// Maps three pages, then cuts the file to one. Page 0 still has file data behind it, while page 2
// lies past the new end, where a plain mapping would raise SIGBUS on access.
TEST(MappedFileTest, APageCutFromUnderTheMappingReadsAsZerosAndIsNoted) {
  testing::TempDir dir;
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::string path = dir.Write("f", std::vector<std::uint8_t>(3 * page, 'x'));
  CheckedFile file;
  file.OpenExisting(path);
  MappedFile mapped(file, 3 * page);
  ASSERT_NE(mapped.Data(), nullptr);
  EXPECT_EQ(mapped.Data()[2 * page], 'x');
  EXPECT_FALSE(mapped.Faulted());
  ASSERT_EQ(::truncate(path.c_str(), page), 0);
  EXPECT_EQ(mapped.Data()[page - 1], 'x') << "the pages left are the file's";
  EXPECT_EQ(mapped.Data()[2 * page + 7], 0) << "no SIGBUS";
  EXPECT_TRUE(mapped.Faulted());
  mapped.Release();
  EXPECT_EQ(mapped.Data(), nullptr);
}

/// The file pages mapped into this process, in KiB.
long ResidentFileKiB() {
  // Linux gives the figure after "RssFile:" in kB. The result is -1 if no such word turns up, and
  // -1 from both calls fails the comparison below, since -1 is not less than -1 - 12288.
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    if (word == "RssFile:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

TEST(MappedFileTest, PassedPagesLeaveTheProcesssMemoryAndReadAgainAsTheyWere) {
  testing::TempDir dir;
  constexpr std::size_t kSize = 16 << 20;
  std::vector<std::uint8_t> bytes(kSize);
  for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  CheckedFile file;
  file.OpenExisting(dir.Write("f", bytes));
  MappedFile mapped(file, kSize);
  ASSERT_NE(mapped.Data(), nullptr);
  long sum = 0;
  // One read per 4096 bytes brings the mapping's pages into memory. The sum goes into the failure
  // message, so the reads have a use.
  for (std::size_t i = 0; i < kSize; i += 4096) sum += mapped.Data()[i];
  const long touched = ResidentFileKiB();
  mapped.Passed(kSize);
  // The mapping is 16384 KiB and at least 12288 of them must go, which leaves 4 MiB of slack for
  // other file pages that come and go.
  EXPECT_LT(ResidentFileKiB(), touched - 12 * 1024) << sum;
  // A step of 4099 moves three bytes further into the page each time, so the comparison is not
  // tied to one offset.
  for (std::size_t i = 0; i < kSize; i += 4099) ASSERT_EQ(mapped.Data()[i], bytes[i]);
}

TEST(MappedFileTest, WhatCannotBeMappedIsNot) {
  testing::TempDir dir;
  CheckedFile file;
  file.OpenExisting(dir.Write("empty", {}));
  EXPECT_EQ(MappedFile(file, 0).Data(), nullptr);
  CheckedFile fifo;
  const std::string fifoPath = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifoPath.c_str(), 0600), 0);
  fifo.OpenExisting(fifoPath);
  // The length asked for is not zero here, so it is the kind of file that rules the mapping out,
  // not its size.
  EXPECT_EQ(MappedFile(fifo, 4096).Data(), nullptr);
}

TEST(MappedFileTest, ABusErrorOutsideTheMappingsStillEndsTheProgram) {
  testing::TempDir dir;
  CheckedFile file;
  file.OpenExisting(dir.Write("f", std::vector<std::uint8_t>(10, 'x')));
  const MappedFile mapped(file, 10);
  ASSERT_NE(mapped.Data(), nullptr);
  // By the signal, or by the handler that was there before (a sanitizer's).
  EXPECT_DEATH(::raise(SIGBUS), "");
}

}  // namespace
}  // namespace tolvane
