// tolvane-cli on a folder: every regular file below it searched, several at
// once, reported in the files' order, each find naming its file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "cli/json.h"
#include "cli/run_command_line.h"
#include "samples/wave_builder.h"
#include "support/change_at_call.h"
#include "support/cli_run.h"
#include "support/run_program.h"
#include "support/scan_schema.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tolvane {
namespace {

using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

/// A folder of three files with waves (one two deep, one holding two), a
/// file without any, a FIFO and a link to a file outside.
struct Tree {
  // Folders come first, since the files are written straight into them. No find should come from
  // the FIFO or, unless links are followed, from the link.
  Tree() {
    std::filesystem::create_directories(dir.Path("tree/a/deeper"));
    wave = samples::ToneWave(440, 0.01, 8000);
    // Seven bytes of junk put this wave at offset 7, which the tests expect in both listings and
    // saved names.
    dir.Write("tree/b.bin", testing::Cat({samples::JunkBytes(7, 1), wave}));
    // The first wave starts at 0 and the second after the first plus 3 junk bytes, so at
    // wave.size() + 3.
    dir.Write("tree/a/deeper/c.bin", testing::Cat({wave, samples::JunkBytes(3, 2), wave}));
    dir.Write("tree/a/empty.bin", samples::JunkBytes(100, 3));
    // Nothing ever writes to this FIFO, so a search that opened it for blocking reads would hang
    // instead of failing.
    EXPECT_EQ(::mkfifo(dir.Path("tree/a/fifo").c_str(), 0644), 0);
    // Lies beside the tree, not in it, so a scan of the folder can reach it only through link.bin.
    dir.Write("outside.bin", wave);
    std::filesystem::create_symlink(dir.Path("outside.bin"), dir.Path("tree/link.bin"));
    folder = dir.Path("tree");
  }
  TempDir dir;
  std::vector<std::uint8_t> wave;
  std::string folder;
};

TEST(CliFolderTest, EveryFileBelowIsSearchedInTheSameOrderWhateverTheJobs) {
  const Tree tree;
  const auto one = RunCli({"scan", "--unlimited", "--jsonl", "--jobs", "1", tree.folder});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(testing::MatchesScanLinesSchema(one.out));
  std::vector<std::string> files;
  std::vector<std::int64_t> offsets;
  for (const cli::Json& json : testing::JsonLines(one.out)) {
    // Only finds carry a number. The summary lines lack it and would upset the expected lists.
    if (json.contains("number")) {
      files.push_back(json.at("file"));
      offsets.push_back(json.at("offset"));
    }
  }
  const std::string c = tree.folder + "/a/deeper/c.bin";
  const std::string b = tree.folder + "/b.bin";
  // c.bin comes first because a/deeper/c.bin sorts before b.bin, and twice because it holds two
  // waves.
  EXPECT_EQ(files, (std::vector<std::string>{c, c, b})) << "the link is passed over";
  const auto second = static_cast<std::int64_t>(tree.wave.size()) + 3;
  EXPECT_EQ(offsets, (std::vector<std::int64_t>{0, second, 7}));
  EXPECT_NE(one.out.find("\"file\": \"" + tree.folder + "/a/empty.bin\""), std::string::npos)
      << "a file without finds has its summary";

  // The whole output is compared with that of one job, so a file finished early by another job
  // must still be reported in its turn.
  for (const char* jobs : {"2", "8"}) {
    EXPECT_EQ(RunCli({"scan", "--unlimited", "--jsonl", "--jobs", jobs, tree.folder}).out, one.out)
        << jobs;
  }
  // The table's scan of a folder searches as --unlimited does; text lines
  // start with the file.
  const auto text = RunCli({"scan", tree.folder});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find(b + "\t1\toffset 7\n"), std::string::npos) << text.out;
  const auto followed = RunCli({"scan", "--follow", "--jsonl", "--unlimited", tree.folder});
  // The find is named by the link's own path, not by that of outside.bin.
  EXPECT_NE(followed.out.find("\"file\": \"" + tree.folder + "/link.bin\", \"number\": 1"),
            std::string::npos)
      << followed.out;
  EXPECT_EQ(RunCli({"scan", "--jobs", "2", b}).status, 2) << "--jobs goes with a folder";
}

TEST(CliFolderTest, ExtractAllSavesEachFilesFindsUnderItsPathBelowTheFolder) {
  const Tree tree;
  const std::string out = tree.dir.Path("out");
  const auto all = RunCli({"extract", "--all", tree.folder, out});
  ASSERT_EQ(all.status, 0) << all.err;
  std::ostringstream second;
  // Saved names carry the offset in hexadecimal, so wave.size() + 3 is written that way; the 0 and
  // 7 of the others look the same in either base.
  second << std::hex << tree.wave.size() + 3;
  for (const std::string& saved :
       {std::string("a/deeper/c.bin/c-0001-0.wav"),
        "a/deeper/c.bin/c-0002-" + second.str() + ".wav", std::string("b.bin/b-0001-7.wav")}) {
    EXPECT_EQ(ReadAll(out + "/" + saved), tree.wave) << saved;
  }
}

TEST(CliFolderTest, AFileThatCannotBeReadIsReportedAndTheOthersAreSearched) {
  const Tree tree;
  // The unprivileged run must be able to pass through the temporary folder, or it would fail
  // before reaching b.bin.
  ASSERT_EQ(::chmod(tree.dir.Path("").c_str(), 0755), 0);
  // Mode 0 does not stop root from reading, hence the unprivileged run below.
  ASSERT_EQ(::chmod((tree.folder + "/b.bin").c_str(), 0), 0);
  const int outcome = testing::RunUnprivileged([&] {
    const auto scan = RunCli({"scan", "--unlimited", "--jsonl", tree.folder});
    const bool othersSearched =
        scan.out.find("\"file\": \"" + tree.folder + "/a/deeper/c.bin\", \"number\": 2") !=
        std::string::npos;
    const bool reported = scan.err.find(tree.folder + "/b.bin") != std::string::npos;
    // The three checks are folded into one number, 1 if all hold. Status 1 is expected although
    // the other files were searched.
    return scan.status == 1 && othersSearched && reported ? 1 : 0;
  });
  EXPECT_EQ(outcome, 1);
}

TEST(CliFolderTest, AFileReplacedAfterTheListingIsReportedAndNotSearched) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const Tree& tree)> swap;
    const char* now;
  };
  const Case cases[] = {
      {"a link to a file outside",
       [](const std::string& path, const Tree& tree) {
         // The old file has to go first, as a link, FIFO or device cannot be made at a path that
         // exists.
         std::filesystem::remove(path);
         std::filesystem::create_symlink(tree.dir.Path("outside.bin"), path);
       },
       "a symbolic link"},
      {"a FIFO",
       [](const std::string& path, const Tree&) {
         std::filesystem::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       "a FIFO"},
      {"a device like /dev/null",
       [](const std::string& path, const Tree&) {
         std::filesystem::remove(path);
         // Device 1, 3 is the null device on Linux, which reads as empty, so only a check of the
         // file's type can tell it from an empty file. Making the node needs privilege.
         ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
       },
       "a character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case destroys b.bin, so each gets a fresh tree.
    const Tree tree;
    const std::string b = tree.folder + "/b.bin";
    std::ostringstream out;
    std::ostringstream err;
    int status = 0;
    {
      // The swap is tied to the first open of b.bin, so the listing has already seen a regular
      // file there when the path changes.
      const testing::ChangeAtCall swap(
          testing::ChangeAtCall::Call::Open, 1, [&] { c.swap(b, tree); }, "b.bin");
      status = cli::RunCommandLine({"scan", "--unlimited", "--jsonl", "--jobs", "1", tree.folder},
                                   out, err);
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find(b + ": was replaced after its folder was listed (now " + c.now +
                             "); it is not searched\n"),
              std::string::npos)
        << err.str();
    // The pattern runs on to the number, so it rules out finds in b.bin but not a summary line for
    // it.
    EXPECT_EQ(out.str().find("\"file\": \"" + b + "\", \"number\""), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("\"file\": \"" + tree.folder + "/a/deeper/c.bin\", \"number\": 2"),
              std::string::npos)
        << "the others are searched";
  }
}

}  // namespace
}  // namespace tolvane
