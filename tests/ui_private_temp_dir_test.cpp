// The private directory of a running copy, where Play's "temp.wav" lives:
// which base it takes, that it is made private and safely, and what is
// removed when.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "base/errors.h"
#include "support/ui_program.h"
#include "ui/commands/private_temp_dir.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a symlink reports its own mode and not that of its target. The mask keeps the
// permission bits and the three special bits above them, and drops the file type.
int Mode(const std::string& path) {
  // The zeroed struct makes a failed lstat return 0, which matches none of the modes expected
  // here.
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return static_cast<int>(status.st_mode & 07777);
}

// FilePath is the call that makes the directories, so it is also the one that refuses. Returns the
// code of the error it raised, or nothing when it succeeded; other exceptions pass through.
std::optional<int> IoCodeOf(PrivateTempDir& temp) {
  try {
    temp.FilePath("temp.wav");
  } catch (const Error& error) {
    return error.Code();
  }
  return std::nullopt;
}

// Members are destroyed in reverse order, so the environment goes first and the directories its
// variables may name go after it.
class PrivateTempDirTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedRuntimeDir runtime;
  ScopedEnv env;
};

TEST_F(PrivateTempDirTest, MakesAPrivateDirectoryPerCopyAndRemovesItWithItsFiles) {
  // The constructor only settles the path; the directories appear with the first FilePath call
  // below. That is why Path() is checked before it and the modes after it.
  PrivateTempDir temp;
  const std::string copyDir = runtime.CopyDir(::getpid());
  EXPECT_EQ(temp.Path(), copyDir);
  EXPECT_FALSE(fs::exists(copyDir)) << "nothing is made before it is needed";
  EXPECT_EQ(temp.FilePath("temp.wav"), copyDir + "temp.wav");
  EXPECT_EQ(Mode(runtime.path + "/tolvane"), 0700);
  EXPECT_EQ(Mode(copyDir), 0700);
  // A file inside makes the directory nonempty, so Remove has to delete the contents before the
  // directory itself.
  runtime.PlantTempWav(::getpid(), "sound");
  temp.Remove();
  EXPECT_FALSE(fs::exists(copyDir));
  EXPECT_TRUE(fs::is_directory(runtime.path + "/tolvane")) << "shared by the running copies";
}

TEST_F(PrivateTempDirTest, TakesTheCacheDirectoryWhenTheRuntimeDirectoryIsNotPrivate) {
  const std::string cache = dir.Path("cache");
  const std::string home = dir.Path("home");
  fs::create_directory(home);
  // The chmod that follows is needed because the umask narrows the mode of a newly created
  // directory.
  fs::create_directory(dir.Path("shared"));
  ::chmod(dir.Path("shared").c_str(), 0777);
  struct Case {
    const char* what;
    std::optional<std::string> runtimeDir, cacheHome;
    // The directory under which "tolvane/<pid>/temp.wav" is expected.
    std::string base;
  };
  const Case cases[] = {
      {"private runtime directory", runtime.path, cache, runtime.path},
      {"unset", std::nullopt, cache, cache},
      {"relative", "run", cache, cache},
      {"missing", dir.Path("gone"), cache, cache},
      {"writable by others", dir.Path("shared"), cache, cache},
      {"no cache home either", std::nullopt, std::nullopt, home + "/.cache"},
  };
  env.Set("HOME", home);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both variables are set before the object is made, so each case holds whether they are read
    // in the constructor or in FilePath.
    env.Set("XDG_RUNTIME_DIR", c.runtimeDir);
    env.Set("XDG_CACHE_HOME", c.cacheHome);
    PrivateTempDir temp;
    const std::string expected = c.base + "/tolvane/" + std::to_string(::getpid()) + "/temp.wav";
    EXPECT_EQ(temp.FilePath("temp.wav"), expected);
    EXPECT_TRUE(fs::is_directory(fs::path(expected).parent_path()));
  }
  // Only the home directory itself was created above, so ".cache" was made by the last case.
  EXPECT_EQ(Mode(home + "/.cache"), 0700) << "a missing cache directory is made private";
}

// Three situations run in one runtime directory, and each block prepares the names that the next
// one needs.
TEST_F(PrivateTempDirTest, NoSymlinkInTheWayIsFollowedAndAnOpenDirectoryIsClosed) {
  const std::string elsewhere = dir.Path("elsewhere");
  fs::create_directory(elsewhere);
  const std::string pid = std::to_string(::getpid());
  const std::string programDir = runtime.path + "/tolvane";
  {
    SCOPED_TRACE("a link where the program's directory belongs");
    fs::create_directory_symlink(elsewhere, programDir);
    PrivateTempDir temp;
    EXPECT_EQ(IoCodeOf(temp), 5);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // Removes the link and not the directory it leads to, which frees the name for the next block.
    fs::remove(programDir);
  }
  {
    SCOPED_TRACE("a link where this copy's directory belongs, made after the start");
    // The object is made before the link, so the cleanup in its constructor cannot meet the link;
    // FilePath is the first to find it.
    PrivateTempDir temp;
    fs::create_directory(programDir);
    fs::create_directory_symlink(elsewhere, programDir + "/" + pid);
    EXPECT_EQ(IoCodeOf(temp), 5);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // Remove runs while the link may still be in place, and the directory behind it has to
    // survive.
    temp.Remove();
    EXPECT_TRUE(fs::is_directory(elsewhere)) << "a link is never removed through";
  }
  {
    SCOPED_TRACE("a directory that others may enter");
    // The link may be gone already after Remove; removing a missing name is no error.
    fs::remove(programDir + "/" + pid);
    ::chmod(programDir.c_str(), 0755);
    PrivateTempDir temp;
    // A directory of the same user with too wide a mode is not refused like the links. It is
    // narrowed from 0755 to 0700 and used.
    EXPECT_EQ(IoCodeOf(temp), std::nullopt);
    EXPECT_EQ(Mode(programDir), 0700);
  }
}

TEST_F(PrivateTempDirTest, RemovingDeletesALinkNamedTempWavNotItsTarget) {
  const std::string target = dir.Write("precious", Bytes("keep me"));
  PrivateTempDir temp;
  // FilePath makes the directory and returns the path in it, so the link can be created there at
  // once.
  fs::create_symlink(target, temp.FilePath("temp.wav"));
  temp.Remove();
  EXPECT_FALSE(fs::exists(runtime.CopyDir(::getpid())));
  EXPECT_EQ(ReadAll(target), Bytes("keep me"));
}

TEST_F(PrivateTempDirTest, LeftoversOfCopiesThatEndedGoAtStartAndAtRemoveThoseOfRunningOnesStay) {
  const long dead = DeadPid();
  // The parent process waits for this test, so its id belongs to a running process for as long as
  // the test lasts.
  const long running = ::getppid();
  runtime.PlantTempWav(dead, "old");
  runtime.PlantTempWav(running, "old");
  const std::string notes = runtime.path + "/tolvane/notes";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // constructor looks through the directory.
  std::ofstream(notes) << "not a copy's";
  PrivateTempDir temp;
  EXPECT_FALSE(fs::exists(runtime.CopyDir(dead))) << "removed at the start";
  EXPECT_TRUE(fs::exists(runtime.CopyDir(running)));
  EXPECT_TRUE(fs::exists(notes));

  // The leftover is planted again because the constructor took the first one; this one can only be
  // removed by Remove.
  runtime.PlantTempWav(dead, "old");
  temp.Remove();
  EXPECT_FALSE(fs::exists(runtime.CopyDir(dead))) << "removed at the close";
  EXPECT_TRUE(fs::exists(runtime.CopyDir(running)));
}

TEST_F(PrivateTempDirTest, ADirectoryOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a directory to another user";
  const std::string programDir = runtime.path + "/tolvane";
  fs::create_directory(programDir);
  // The test runs as root here, whose access no mode bits restrict, so the refusal has to come
  // from comparing the owner.
  ASSERT_EQ(::chown(programDir.c_str(), 65534, 65534), 0);
  PrivateTempDir temp;
  EXPECT_EQ(IoCodeOf(temp), 5);
  EXPECT_FALSE(fs::exists(runtime.CopyDir(::getpid())));
}

}  // namespace
}  // namespace tolvane::testing
