// A mapping whose pages are cut from under it: the program lives on.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "scan/checked_file.h"
#include "scan/mapped_file.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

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

TEST(MappedFileTest, WhatCannotBeMappedIsNot) {
  testing::TempDir dir;
  CheckedFile file;
  file.OpenExisting(dir.Write("empty", {}));
  EXPECT_EQ(MappedFile(file, 0).Data(), nullptr);
  CheckedFile fifo;
  const std::string fifoPath = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifoPath.c_str(), 0600), 0);
  fifo.OpenExisting(fifoPath);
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
