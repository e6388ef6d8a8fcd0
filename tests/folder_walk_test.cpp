#include "io/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "base/errors.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tolvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

/// A tree with files at three depths, names whose byte order differs from
/// the order they were made in, a FIFO, links to a file and to folders (one
/// of them a loop), and a dangling link.
std::string MakeTree(const TempDir& dir) {
  const std::string root = dir.Path("tree");
  fs::create_directories(root + "/b/deep");
  fs::create_directories(root + "/a");
  dir.Write("tree/b/deep/z.bin", {1});
  dir.Write("tree/b/A.bin", {1});
  dir.Write("tree/a.txt", {1});
  dir.Write("tree/a/1", {1});
  EXPECT_EQ(::mkfifo((root + "/a/fifo").c_str(), 0600), 0);
  fs::create_symlink("../a.txt", root + "/a/link-to-file");
  fs::create_symlink("..", root + "/a/loop");
  fs::create_symlink("b/deep", root + "/c");
  fs::create_symlink("nowhere", root + "/dangling");
  return root;
}

std::vector<std::string> Paths(const FolderWalk& walk) {
  std::vector<std::string> paths;
  for (const ListedFile& file : walk.Files()) paths.push_back(file.path);
  return paths;
}

TEST(FolderWalkTest, ListsRegularFilesInAStableOrderPassingOverLinksUnlessFollowed) {
  const TempDir dir;
  const std::string root = MakeTree(dir);
  const FolderWalk plain(root, false);
  EXPECT_EQ(Paths(plain), (std::vector<std::string>{root + "/a/1", root + "/a.txt",
                                                    root + "/b/A.bin", root + "/b/deep/z.bin"}));
  EXPECT_TRUE(plain.Unlisted().empty());

  // Followed: the link to a file counts under its own path; the loop back to
  // the root and the second way into b/deep are entered no more.
  const FolderWalk followed(root + "/", true);
  EXPECT_EQ(Paths(followed),
            (std::vector<std::string>{root + "/a/1", root + "/a/link-to-file", root + "/a.txt",
                                      root + "/b/A.bin", root + "/b/deep/z.bin"}));
  EXPECT_TRUE(followed.Unlisted().empty());
  // Each opens as the very file listed, the link to a file as its target.
  for (const FolderWalk* walk : {&plain, &followed}) {
    for (const ListedFile& file : walk->Files()) {
      SCOPED_TRACE(file.path);
      struct stat status {};
      ASSERT_EQ(::stat(file.path.c_str(), &status), 0);
      EXPECT_EQ(walk->Open(file).Status().st_ino, status.st_ino);
      EXPECT_EQ(file.inode, status.st_ino);
    }
  }
}

TEST(FolderWalkTest, AFolderThatCannotBeReadIsReportedAndTheRestListed) {
  const TempDir dir;
  const std::string root = MakeTree(dir);
  ASSERT_EQ(::chmod((root + "/b").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.Path("").c_str(), 0755), 0);
  const int result = testing::RunUnprivileged([&] {
    const FolderWalk walk(root, false);
    const bool filesRight = Paths(walk) == std::vector<std::string>{root + "/a/1", root + "/a.txt"};
    const bool reported = walk.Unlisted() == std::vector<UnlistedPath>{{root + "/b", EACCES}};
    return filesRight && reported ? 1 : 0;
  });
  ::chmod((root + "/b").c_str(), 0755);
  EXPECT_EQ(result, 1);
}

/// Puts something else in place of path, as a program racing the walk would.
using Swap = void (*)(const TempDir& dir, const std::string& path);

void LinkToAFileOutside(const TempDir& dir, const std::string& path) {
  const std::string secret = dir.Write("secret", {'s'});  // made before path's inode is free
  fs::remove(path);
  fs::create_symlink(secret, path);
}

TEST(FolderWalkTest, AFileReplacedAfterTheListingIsNotOpened) {
  struct Case {
    const char* name;
    Swap swap;
    bool follow;
    const char* now;  // what the error says it is now
  };
  const Case cases[] = {
      {"a link to a file outside", &LinkToAFileOutside, false, "a symbolic link"},
      {"a link to a file outside, links followed", &LinkToAFileOutside, true, "another file"},
      {"a FIFO",
       [](const TempDir&, const std::string& path) {
         fs::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       false, "a FIFO"},
      {"a device like /dev/null",
       [](const TempDir&, const std::string& path) {
         fs::remove(path);
         if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
           GTEST_SKIP() << "no right to make a device node here";
         }
       },
       false, "a character device"},
      {"another file renamed over it",
       [](const TempDir& dir, const std::string& path) {
         fs::rename(dir.Write("new", {'n'}), path);
       },
       false, "another file"},
      {"a link in place of the folder on the way",
       [](const TempDir& dir, const std::string& path) {
         const fs::path folder = fs::path(path).parent_path();
         fs::rename(folder, dir.Path("moved"));
         fs::create_symlink(dir.Path("moved"), folder);
       },
       false, "a link or a file on the way to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    fs::create_directories(dir.Path("tree/sub"));
    dir.Write("tree/sub/x.bin", {'x'});
    const FolderWalk walk(dir.Path("tree"), c.follow);
    ASSERT_EQ(walk.Files().size(), 1u);
    c.swap(dir, walk.Files()[0].path);
    if (::testing::Test::IsSkipped()) continue;
    try {
      walk.Open(walk.Files()[0]);
      ADD_FAILURE() << "opened what was put in the listed file's place";
    } catch (const ChangedError& error) {
      EXPECT_EQ(error.When(), ChangedError::Since::Listing);
      EXPECT_EQ(error.Now(), c.now);
    }
  }
}

}  // namespace
}  // namespace tolvane
