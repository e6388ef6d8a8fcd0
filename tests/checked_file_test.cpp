/*
 * Checks which error code a checked file raises for each kind of failure. Real files, a FIFO and
 * /dev/full serve where the failure can be had for real; elsewhere single entries of the
 * system-call table are swapped for one scope. IoCodeOf() turns a raised IoError into a plain
 * number that the tests compare. The swapped entries are function pointers, so their lambdas
 * capture nothing and share state with the test through static variables. The last test uses the
 * same table to count seeks.
 */
#include "io/checked_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "base/explain.h"
#include "io/file_holes.h"
#include "io/sys_calls.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::TempDir;

// 0 means that no IoError came; other exceptions pass through and fail the test. A raised error is
// expected to carry a code.
int IoCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const IoError& error) {
    return *error.Code();
  }
  return 0;
}

TEST(CheckedFileTest, OpenFailuresCarryTheirCodes) {
  TempDir dir;
  CheckedFile file;
  // Only the last part of the path is missing here, which gives 2; a missing directory on the way
  // and an empty path give 3.
  EXPECT_EQ(IoCodeOf([&] { file.OpenExisting(dir.Path("missing.bin")); }), 2);
  EXPECT_EQ(IoCodeOf([&] { file.OpenExisting(dir.Path("no-such-dir/file.bin")); }), 3);
  EXPECT_EQ(IoCodeOf([&] { file.OpenExisting(""); }), 3);
  EXPECT_EQ(IoCodeOf([&] { file.OpenExisting(dir.Path("")); }), 5);  // a directory
  const std::string plain = dir.Write("plain", Bytes("x"));
  // A plain file in the place of a directory counts as a path not found, like the missing
  // directory above.
  EXPECT_EQ(IoCodeOf([&] { file.OpenExisting(plain + "/below"); }), 3);
  EXPECT_FALSE(file.IsOpen());
}

TEST(CheckedFileTest, AFileThatMayNotBeReadGivesCode5EvenForRoot) {
  TempDir dir;
  const std::string path = dir.Write("secret.bin", Bytes("RIFF"));
  ::chmod(path.c_str(), 0200);
  ::chmod(dir.Path("").c_str(), 0755);
  // Root may read a file whatever its mode, so the open runs without privileges. The directory was
  // opened to others with 0755 first, so that the refusal comes from the file's mode 0200 and not
  // from the way to it.
  EXPECT_EQ(testing::RunUnprivileged([&] {
              CheckedFile file;
              return IoCodeOf([&] { file.OpenExisting(path); });
            }),
            5);
}

TEST(CheckedFileTest, AReadOnlyFileOpensForSearching) {
  TempDir dir;
  const std::string path = dir.Write("readonly.bin", Bytes("RIFF"));
  ::chmod(path.c_str(), 0444);
  ::chmod(dir.Path("").c_str(), 0755);
  // The 4 is the length of "RIFF": the open got through without write permission, which root would
  // not have shown.
  EXPECT_EQ(testing::RunUnprivileged([&] {
              CheckedFile file;
              file.OpenExisting(path);
              return static_cast<int>(file.Size());
            }),
            4);
}

TEST(CheckedFileTest, AFifoOpensAtOnceAndHasNoBytes) {
  TempDir dir;
  const std::string path = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  CheckedFile file;
  file.OpenExisting(path);  // would block forever without a writer if it waited
  EXPECT_EQ(file.Size(), 0);
}

TEST(CheckedFileTest, ExactReadsAndClosedHandles) {
  TempDir dir;
  CheckedFile file;
  file.OpenExisting(dir.Write("abc", Bytes("abc")));
  char buffer[4] = {};
  // Count comes before offset: 2 bytes from offset 1 of "abc" are "bc".
  file.ReadExactAt(buffer, 2, 1);
  EXPECT_EQ(std::string(buffer, 2), "bc");
  // Only 2 bytes follow offset 1, so an exact read of 3 raises 100, whereas ReadSomeAt() below
  // asks for 4 and returns the 3 there are.
  EXPECT_EQ(IoCodeOf([&] { file.ReadExactAt(buffer, 3, 1); }), 100);
  EXPECT_EQ(IoCodeOf([&] { file.ReadExactAt(buffer, 1, 10); }), 100) << "past the end";
  EXPECT_EQ(file.ReadSomeAt(buffer, 4, 0), 3U);
  file.Close();
  EXPECT_EQ(IoCodeOf([&] { file.ReadSomeAt(buffer, 1, 0); }), 103);
  EXPECT_EQ(IoCodeOf([&] { file.Close(); }), 103);
}

TEST(CheckedFileTest, AFullDiskGivesCode101) {
  CheckedFile file;
  // The device /dev/full opens normally and fails each write with ENOSPC, so no disk has to be
  // filled.
  ASSERT_TRUE(file.OpenExistingForWriting("/dev/full"));
  EXPECT_EQ(IoCodeOf([&] { file.WriteExact("RIFF", 4); }), 101);
}

TEST(CheckedFileTest, AFullDiskAndAFileSizeLimitShareCode101ButAreExplainedApart) {
  struct Case {
    int error;
    std::string explanation;
  };
  const Case cases[] = {
      {ENOSPC, "out.wav: no space left on the device"},
      {EDQUOT, "out.wav: no space left on the device"},
      {EFBIG, "out.wav: the file is larger than the file-size limit allows"},
  };
  // Static, since a lambda with a capture would not convert to the table's function pointer.
  static int injected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    injected = c.error;
    sys::Calls calls = sys::Active();
    calls.write = [](int, const void*, std::size_t) -> ssize_t {
      errno = injected;
      return -1;
    };
    // Declared after dir and before out: out is closed while the replacement is in force, and dir
    // is cleaned up with the former table.
    const sys::ScopedSysCalls scoped(calls);
    CheckedFile out;
    ASSERT_TRUE(out.CreateNew(dir.Path("out.wav"), 0600));
    try {
      out.WriteExact("RIFF", 4);
      ADD_FAILURE() << "the write did not fail";
    } catch (const IoError& error) {
      EXPECT_EQ(error.Code(), 101);
      EXPECT_EQ(MessageText(error.what()), "Kapazität der Diskette/Festplatte erschöpft.");
      // The code is 101 in all three cases, so the differing explanation has to come from
      // something else that the error carries.
      EXPECT_EQ(Explain(error, {dir.Path("in.bin"), "out.wav"}), c.explanation);
    }
  }
}

TEST(CheckedFileTest, InjectedSystemFailuresMapThroughTheTable) {
  TempDir dir;
  const std::string path = dir.Write("data", Bytes("0123456789"));
  sys::Calls calls = sys::Active();
  calls.open = [](const char*, int, mode_t) {
    errno = EMFILE;
    return -1;
  };
  {
    // The inner scope puts the table back before it is copied again below; otherwise the EMFILE
    // entry would stay and the next OpenExisting() would fail too.
    sys::ScopedSysCalls scoped(calls);
    CheckedFile file;
    EXPECT_EQ(IoCodeOf([&] { file.OpenExisting(path); }), 4);
  }
  calls = sys::Active();
  calls.pread = [](int, void*, std::size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  calls.write = [](int, const void*, std::size_t) -> ssize_t { return 0; };  // takes nothing
  calls.ftruncate = [](int, off_t) {
    errno = EPERM;
    return -1;
  };
  calls.fcntl = [](int, int, int) {
    errno = EBADF;
    return -1;
  };
  sys::ScopedSysCalls scoped(calls);
  CheckedFile file;
  file.OpenExisting(path);
  char buffer[4];
  // EIO is expected back as 1000 plus its number, not as one of the small codes.
  EXPECT_EQ(IoCodeOf([&] { file.ReadSomeAt(buffer, 4, 0); }), 1000 + EIO);
  CheckedFile out;
  ASSERT_TRUE(out.CreateNew(dir.Path("out"), 0600));
  // A write that reports success but takes 0 bytes must end as a full disk and not be tried again
  // without end.
  EXPECT_EQ(IoCodeOf([&] { out.WriteExact("RIFF", 4); }), 101);
  EXPECT_EQ(IoCodeOf([&] { out.Truncate(0); }), 5);
  CheckedFile existing;
  EXPECT_EQ(IoCodeOf([&] { existing.OpenExistingForWriting(path); }), 103);
  EXPECT_FALSE(existing.IsOpen()) << "nothing left open";
}

TEST(CheckedFileTest, ANewFileWhoseModeCannotBeSetIsRemoved) {
  TempDir dir;
  sys::Calls calls = sys::Active();
  calls.fchmod = [](int, mode_t) {
    errno = EPERM;
    return -1;
  };
  const sys::ScopedSysCalls scoped(calls);
  CheckedFile out;
  // By the time the mode is set the file already exists, so a failure there has to close it and
  // delete it again.
  EXPECT_EQ(IoCodeOf([&] { out.CreateNew(dir.Path("out"), 0600); }), 5);
  EXPECT_FALSE(out.IsOpen());
  EXPECT_TRUE(dir.Names().empty()) << "no file left behind";
}

// A walk through a file with holes, in steps of 64 KiB, passes over the
// same holes as asking the file system at every step would, and asks it
// twice for each run of data it enters.
TEST(FileHolesTest, AsksOncePerRunOfDataWhatEveryStepWouldBeTold) {
  TempDir dir;
  constexpr std::int64_t kMiB = 1 << 20;
  const std::vector<std::uint8_t> data(kMiB, 'd');
  const std::string path =
      dir.WriteSparse("holes.img", 64 * kMiB, {{0, data}, {20 * kMiB, data}, {40 * kMiB, data}});
  CheckedFile file;
  file.OpenExisting(path);
  static int seeks = 0;
  sys::Calls calls = sys::Active();
  // Counts and then makes the real call, so the answers stay those of the file system.
  calls.lseek = [](int fd, off_t offset, int whence) {
    ++seeks;
    return ::lseek(fd, offset, whence);
  };
  const sys::ScopedSysCalls counted(calls);
  FileHoles holes(file);
  int steps = 0;
  for (std::int64_t pos = 0; pos < 64 * kMiB; pos += 64 * 1024, ++steps) {
    const int before = seeks;
    const std::int64_t told = file.SkipHole(pos, 4);
    // The direct query seeks as well; setting the counter back leaves only the seeks that holes
    // makes.
    seeks = before;
    ASSERT_EQ(holes.SkipHole(pos, 4), told) << pos;
    // Jumps to the end of the hole, or stays put inside data; the loop then adds its 64 KiB.
    pos = told;
  }
  // A run of 1 MiB is 16 steps of 64 KiB, so three runs give about 48.
  EXPECT_GT(steps, 40) << "the data was walked through";
  // Where each run of data starts and ends, then the end of the file past
  // the last hole.
  EXPECT_LE(seeks, 2 * 3 + 3);
}

}  // namespace
}  // namespace tolvane
