// Saving into a folder: everything made below it from its descriptor, and
// nothing at a name it writes ever opened or followed.
#include "io/folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/errors.h"
#include "base/explain.h"
#include "io/atomic_file.h"
#include "io/sys_calls.h"
#include "support/planted.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::EntriesIn;
using testing::EntryAt;
using testing::TempDir;
namespace fs = std::filesystem;

/// The error body raises; fails the test when it raises none.
std::optional<Error> ErrorOf(const std::function<void()>& body) {
  // Any exception that is not an Error passes through and fails the test in GoogleTest. The error
  // is returned by value as a plain Error, so whatever a derived class adds is lost.
  try {
    body();
  } catch (const Error& error) {
    return error;
  }
  // Callers still have to check the result before using it, since the failure recorded here does
  // not stop the test.
  ADD_FAILURE() << "no error";
  return std::nullopt;
}

TEST(FolderTest, FoldersBelowAreMadeAndOpenedFromTheOneAbove) {
  TempDir dir;
  const Folder top = Folder::Make(dir.Path("out"));
  EXPECT_EQ(top.Path(), dir.Path("out"));
  // Neither a nor a/b exists yet, so one call has to make both levels.
  const Folder below = top.CreateBeneath("a/b");
  EXPECT_EQ(below.Path(), dir.Path("out/a/b"));
  EXPECT_TRUE(fs::is_directory(dir.Path("out/a/b")));
  // Opened again as it is, also when it exists.
  EXPECT_EQ(top.OpenBeneath("a/b").Path(), below.Path());
  EXPECT_EQ(top.CreateBeneath("a/b").Path(), below.Path());
  // DIR itself is the user's: a link there, and missing folders above it
  // with parents, are fine.
  fs::create_symlink(dir.Path("out"), dir.Path("link"));
  // Finding "a" through the link shows that Make went on to the linked folder.
  EXPECT_TRUE(Folder::Make(dir.Path("link")).Entry("a"));
  EXPECT_EQ(Folder::Make(dir.Path("x/y/z"), true).Path(), dir.Path("x/y/z"));
  EXPECT_TRUE(fs::is_directory(dir.Path("x/y/z")));
}

TEST(FolderTest, ALinkOrAFileAtAFolderNameIsRefusedByName) {
  struct Case {
    const char* what;
    const char* relative;
    // Puts the obstacle in place after out/ has been made and opened, so the folder object under
    // test already exists by then.
    std::function<void(const TempDir& dir, const TempDir& elsewhere)> plant;
    // The part of the path where the walk has to stop, not the whole request: for "a/sub/x" with a
    // link at a/sub it is "a/sub".
    std::string named;  // below out/
    int systemError;
    std::string explanation;  // after the path
  };
  // The dangling link has to be reported as a link, with ELOOP, and not as something missing. The
  // way up is refused as a name, although the parent directory does exist.
  const Case cases[] = {
      {"a link to a folder elsewhere", "sub/x",
       [](const TempDir& dir, const TempDir& elsewhere) {
         fs::create_symlink(elsewhere.Path(""), dir.Path("out/sub"));
       },
       "sub", ELOOP, ": is a symbolic link, which saving never follows"},
      {"a link one level further down", "a/sub/x",
       [](const TempDir& dir, const TempDir& elsewhere) {
         fs::create_directory(dir.Path("out/a"));
         fs::create_symlink(elsewhere.Path(""), dir.Path("out/a/sub"));
       },
       "a/sub", ELOOP, ": is a symbolic link, which saving never follows"},
      {"a link to nothing", "sub",
       [](const TempDir& dir, const TempDir& elsewhere) {
         fs::create_symlink(elsewhere.Path("missing"), dir.Path("out/sub"));
       },
       "sub", ELOOP, ": is a symbolic link, which saving never follows"},
      {"a file", "sub/x",
       [](const TempDir& dir, const TempDir&) { dir.Write("out/sub", Bytes("a file")); }, "sub",
       ENOTDIR, ": is not a folder"},
      {"a way up", "../x", [](const TempDir&, const TempDir&) {}, "..", EINVAL,
       ": the destination directory does not exist or the name is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TempDir elsewhere;
    const Folder top = Folder::Make(dir.Path("out"));
    c.plant(dir, elsewhere);
    // Taken after planting, so the obstacle itself belongs to what must remain unchanged.
    const auto before = EntriesIn(dir.Path("out"));
    // Creating and merely opening must be refused with the same error, name and explanation.
    for (const bool create : {true, false}) {
      const std::optional<Error> error = ErrorOf([&] {
        if (create) {
          top.CreateBeneath(c.relative);
        } else {
          top.OpenBeneath(c.relative);
        }
      });
      ASSERT_TRUE(error);
      EXPECT_EQ(error->Code(), 3);
      EXPECT_EQ(error->SystemError(), c.systemError);
      EXPECT_EQ(error->Name(), dir.Path("out/" + c.named));
      EXPECT_EQ(Explain(*error, {dir.Path("in.bin"), dir.Path("out")}),
                dir.Path("out/" + c.named) + c.explanation);
    }
    EXPECT_TRUE(elsewhere.Names().empty()) << "nothing made through the link";
    EXPECT_EQ(EntriesIn(dir.Path("out")), before);
    // Had "../x" been obeyed, x would now stand beside out.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
  }
}

/// What every descriptor opened through the seam was, while it lives.
class OpenedFiles {
 public:
  // Building the table clears the list, and calls_ then installs it, so recording runs from here
  // until the object is destroyed.
  OpenedFiles() : calls_(Counting()) {}
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;

  // Static because the replacement calls are lambdas that capture nothing and so cannot reach an
  // object. The list outlives the recorder until the next one clears it, and two recorders alive
  // at once would share it.
  static std::vector<struct stat>& Seen() {
    static std::vector<struct stat> seen;
    return seen;
  }

 private:
  // The status is taken at once, while the descriptor is certainly open; the code under test may
  // close it or remove the file soon after. A failed open is passed on without calling fstat,
  // which keeps its errno for the caller.
  static int Record(int fd) {
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0) Seen().push_back(status);
    return fd;
  }
  static sys::Calls Counting() {
    Seen().clear();
    sys::Calls calls = sys::Active();
    calls.open = [](const char* path, int flags, mode_t mode) {
      return Record(::open(path, flags, mode));
    };
    // Both ways of opening are recorded, since entries below a folder are reached from its
    // descriptor and not by a full path.
    calls.openat = [](int dirfd, const char* name, int flags, mode_t mode) {
      return Record(::openat(dirfd, name, flags, mode));
    };
    return calls;
  }

  sys::ScopedSysCalls calls_;
};

/// A source to copy from, open, and a folder to save into.
struct Saving {
  // The order of the members matters: path is built from dir, and on destruction folder and source
  // go before the directories they refer to.
  TempDir dir;
  TempDir aside;
  CheckedFile source;
  // Optional because the folder is made only in the constructor's body.
  std::optional<Folder> folder;
  std::string name = "out.wav";
  std::string path = dir.Path("out/out.wav");

  Saving() {
    source.OpenExisting(aside.Write("source.bin", Bytes("RIFF")));
    folder.emplace(Folder::Make(dir.Path("out")));
  }

  /// Writes text to the name in full, or raises.
  void Save(const std::string& text, AtomicFile::Overwrite overwrite) {
    // If writing or Commit raises, file is destroyed on the way out without having been committed,
    // and the tests below check that no temporary file stays behind.
    AtomicFile file(Destination(*folder, name), source, overwrite);
    file.File().WriteExact(text.data(), text.size());
    file.Commit();
  }
};

TEST(AtomicFileInFolderTest, WhatIsAtTheNameIsNeverOpenedOnlyReplacedOrKept) {
  for (const testing::Planted& planted : testing::PlantedEntries()) {
    for (const auto overwrite : {AtomicFile::Overwrite::Yes, AtomicFile::Overwrite::No}) {
      SCOPED_TRACE(::testing::Message()
                   << planted.what
                   << (overwrite == AtomicFile::Overwrite::Yes ? ", replacing" : ", keeping"));
      Saving saving;
      planted.make(saving.path, saving.aside);
      // Both snapshots are taken before the save, and before recording starts, so that looking at
      // the entries is not mistaken for the save opening them.
      const std::string was = EntryAt(saving.path);
      const auto aside = EntriesIn(saving.aside.Path(""));
      struct stat victim {};
      // stat fails where the planted entry comes without a victim file; the identity check below
      // is then skipped.
      const bool hasVictim = ::stat(saving.aside.Path("victim").c_str(), &victim) == 0;
      std::optional<Error> error;
      {
        // Lives only around the save, so just the opens made by saving are judged.
        const OpenedFiles opened;
        try {
          saving.Save("new bytes", overwrite);
        } catch (const Error& caught) {
          error = caught;
        }
        for (const struct stat& status : OpenedFiles::Seen()) {
          // Opening anything else can have effects of its own: a FIFO, for example, may block
          // until another process opens its other end.
          EXPECT_TRUE(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
              << "opened a file of mode " << std::oct << status.st_mode;
          // Device and inode together identify a file whatever name it was opened by; an inode
          // number alone is unique only within one file system.
          EXPECT_FALSE(hasVictim && status.st_dev == victim.st_dev &&
                       status.st_ino == victim.st_ino)
              << "the link's target was opened";
        }
      }
      if (overwrite == AtomicFile::Overwrite::Yes) {
        // The message is evaluated only when the check fails, which is exactly when error holds a
        // value to dereference.
        EXPECT_FALSE(error) << error->what();
        EXPECT_EQ(EntryAt(saving.path), "file: new bytes");
      } else {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Kind(), ErrorKind::Exists);
        EXPECT_EQ(MessageText(error->what()), "Datei existiert bereits: " + saving.path + ".");
        EXPECT_EQ(EntryAt(saving.path), was);
      }
      EXPECT_EQ(testing::Listing(saving.dir.Path("out")), std::vector<std::string>{"out.wav"})
          << "no temporary file left";
      EXPECT_EQ(EntriesIn(saving.aside.Path("")), aside) << "what the link leads to is untouched";
    }
  }
}

TEST(AtomicFileInFolderTest, ARegularFileIsReplacedWithItsPermissionsUnlessItIsTheSource) {
  Saving saving;
  saving.dir.Write("out/out.wav", Bytes("old"));
  ::chmod(saving.path.c_str(), 0640);
  saving.Save("new", AtomicFile::Overwrite::Yes);
  EXPECT_EQ(EntryAt(saving.path), "file: new");
  // This is 0640 again. The new bytes arrive in a new file, which under the common umask of 022
  // would usually not get this mode by itself.
  EXPECT_EQ(fs::status(saving.path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  ASSERT_EQ(::unlink(saving.path.c_str()), 0);
  // A hard link gives the source a second name, so comparing paths would not reveal that both are
  // one file.
  ASSERT_EQ(::link(saving.aside.Path("source.bin").c_str(), saving.path.c_str()), 0);
  const std::optional<Error> same =
      ErrorOf([&] { saving.Save("new", AtomicFile::Overwrite::Yes); });
  ASSERT_TRUE(same);
  EXPECT_EQ(same->Kind(), ErrorKind::SameFile);
  EXPECT_EQ(testing::ReadAll(saving.aside.Path("source.bin")), Bytes("RIFF"));

  // Removes only the extra name; the source itself stays in the other directory.
  ASSERT_EQ(::unlink(saving.path.c_str()), 0);
  fs::create_directory(saving.path);
  const std::optional<Error> folder =
      ErrorOf([&] { saving.Save("new", AtomicFile::Overwrite::Yes); });
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->Code(), 5);
  // The directory is still there and no temporary file stands beside it.
  EXPECT_EQ(testing::Listing(saving.dir.Path("out")), std::vector<std::string>{"out.wav"});
}

TEST(AtomicFileInFolderTest, AFailureKeepsTheOldFileAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    // Changes one call in a copy of the active table; the replacement sets errno and returns -1,
    // as a failing system call does.
    void (*inject)(sys::Calls&);
    int code;
  };
  // The cases follow the course of a save: making the temporary file, setting its mode, writing,
  // flushing and renaming. Each has to leave the old file whole, even the last, where the new
  // content is already complete.
  const Case cases[] = {
      {"no descriptor is left for the temporary file",
       [](sys::Calls& calls) {
         calls.openat = [](int, const char*, int, mode_t) {
           errno = EMFILE;
           return -1;
         };
       },
       4},
      {"its permissions cannot be set",
       [](sys::Calls& calls) {
         calls.fchmod = [](int, mode_t) {
           errno = EPERM;
           return -1;
         };
       },
       5},
      {"the disk fills up",
       [](sys::Calls& calls) {
         calls.write = [](int, const void*, std::size_t) -> ssize_t {
           errno = ENOSPC;
           return -1;
         };
       },
       101},
      {"the flush fails",
       [](sys::Calls& calls) {
         // No write has failed by this point; EIO is 5 on Linux, so the expected code is 1005.
         calls.fsync = [](int) {
           errno = EIO;
           return -1;
         };
       },
       1000 + EIO},
      {"the rename fails",
       [](sys::Calls& calls) {
         calls.renameat = [](int, const char*, int, const char*) {
           errno = EACCES;
           return -1;
         };
       },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built before the faults are installed, so the source and the folder are opened normally and
    // only the save meets the failing call.
    Saving saving;
    saving.dir.Write("out/out.wav", Bytes("the user's file"));
    sys::Calls calls = sys::Active();
    c.inject(calls);
    std::optional<Error> error;
    {
      // Ends before the folder is inspected, but covers the clean-up inside Save, which therefore
      // has to work while the fault is still active.
      const sys::ScopedSysCalls faults(calls);
      error = ErrorOf([&] { saving.Save("new", AtomicFile::Overwrite::Yes); });
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), c.code);
    EXPECT_EQ(EntriesIn(saving.dir.Path("out")),
              std::vector<std::string>{"out.wav: file: the user's file"});
  }
}

}  // namespace
}  // namespace tolvane
