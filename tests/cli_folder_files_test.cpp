#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "cli/folder_files.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tolvane::cli {
namespace {

using testing::TempDir;

/// A tree with files at three depths, names whose byte order differs from
/// the order they were made in, a FIFO, links to a file and to folders (one
/// of them a loop), and a dangling link.
std::string MakeTree(const TempDir& dir) {
  const std::string root = dir.Path("tree");
  namespace fs = std::filesystem;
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

TEST(FolderFilesTest, ListsRegularFilesInAStableOrderPassingOverLinksUnlessFollowed) {
  const TempDir dir;
  const std::string root = MakeTree(dir);
  const FolderFiles plain = FilesBelow(root, false);
  EXPECT_EQ(plain.files, (std::vector<std::string>{root + "/a/1", root + "/a.txt",
                                                   root + "/b/A.bin", root + "/b/deep/z.bin"}));
  EXPECT_TRUE(plain.unlisted.empty());

  // Followed: the link to a file counts under its own path; the loop back to
  // the root and the second way into b/deep are entered no more.
  const FolderFiles followed = FilesBelow(root + "/", true);
  EXPECT_EQ(followed.files,
            (std::vector<std::string>{root + "/a/1", root + "/a/link-to-file", root + "/a.txt",
                                      root + "/b/A.bin", root + "/b/deep/z.bin"}));
  EXPECT_TRUE(followed.unlisted.empty());
}

TEST(FolderFilesTest, AFolderThatCannotBeReadIsReportedAndTheRestListed) {
  const TempDir dir;
  const std::string root = MakeTree(dir);
  ASSERT_EQ(::chmod((root + "/b").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.Path("").c_str(), 0755), 0);
  const int result = testing::RunUnprivileged([&] {
    const FolderFiles found = FilesBelow(root, false);
    const bool filesRight = found.files == std::vector<std::string>{root + "/a/1", root + "/a.txt"};
    const bool reported = found.unlisted == std::vector<UnlistedPath>{{root + "/b", EACCES}};
    return filesRight && reported ? 1 : 0;
  });
  ::chmod((root + "/b").c_str(), 0755);
  EXPECT_EQ(result, 1);
}

}  // namespace
}  // namespace tolvane::cli
