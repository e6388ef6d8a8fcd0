// Play as a normal user of an installed program: the program's directory
// belongs to root and cannot be written. The test binary runs a copy of
// itself without root's rights (setpriv to nobody), which plays a find and
// closes the main window; the outer part then looks for anything left behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <filesystem>

#include "samples/wave_builder.h"
#include "support/run_program.h"
#include "support/sound_check.h"
#include "support/ui_program.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kScratchVariable[] = "TOLVANE_NORMAL_USER_SCRATCH";
constexpr uid_t kNobody = 65534;

/// Every path below dir, relative to it, sorted.
std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(entry.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(NormalUserTest, PlayRecordsTheSoundAndExitLeavesNoFileBehind) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "drops root's rights to run as the user nobody; runs when the tests run as "
                    "root, as CI does";
  }
  TempDir scratch;
  const std::string root = scratch.Path("");
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  // The installed program: a root-owned directory others may only read.
  const std::string bin = scratch.Path("bin");
  fs::create_directory(bin);
  ::chmod(bin.c_str(), 0755);
  const std::string program = bin + "/tolvane";
  fs::copy_file(fs::read_symlink("/proc/self/exe"), program);
  ::chmod(program.c_str(), 0755);
  // The user's own directories.
  for (const char* name : {"run", "home"}) {
    const std::string dir = scratch.Path(name);
    fs::create_directory(dir);
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    ::chmod(dir.c_str(), 0700);
  }
  const std::string tone = SoxTone(scratch, "tone.wav", {"-b", "16"}, 8000, 1);
  scratch.Write("searched.bin", Cat({samples::JunkBytes(21, 3), ReadAll(tone)}));
  const std::vector<std::string> installed = Tree(bin);

  const ProgramResult result = RunProgram("setpriv",
                                          {"--reuid=65534", "--regid=65534", "--clear-groups",
                                           program, "--gtest_filter=NormalUserSide.*"},
                                          {{kScratchVariable, root},
                                           // Its own screen: ours is in a folder of root's.
                                           {"QT_QPA_PLATFORM", "offscreen"},
                                           {"XDG_RUNTIME_DIR", scratch.Path("run")},
                                           {"HOME", scratch.Path("home")}});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
  EXPECT_EQ(Tree(bin), installed) << "nothing written beside the program";
  EXPECT_EQ(Tree(scratch.Path("run")), std::vector<std::string>{"tolvane"})
      << "the copy's private directory is gone";
}

/// The part that NormalUserTest runs as nobody.
TEST(NormalUserSide, PlaysAFindAndClosesTheMainWindow) {
  const char* scratch = ::getenv(kScratchVariable);
  if (scratch == nullptr) GTEST_SKIP() << "run by NormalUserTest as the user nobody";
  ASSERT_NE(::geteuid(), 0u);
  const std::string dir = scratch;
  DiskAudio device(dir + "home/device.raw");
  ScriptedDialogs dialogs;
  Program program(dialogs, QString::fromStdString(dir + "bin/tolvane"));
  program.Form1().show();
  dialogs.openAnswers.push_back(QString::fromStdString(dir + "searched.bin"));
  Child<QAction>(program.Form1(), "me1p1").trigger();
  Child<QPushButton>(program.Form1(), "playbutton").click();
  EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].text.toStdString();
  ASSERT_TRUE(program.Form1().Player().IsOpen());
  WaitUntil([&] { return program.Form1().Player().Finished(); });
  ASSERT_EQ(RunEventLoop([&] { Child<QAction>(program.Form1(), "me1p3").trigger(); }), 0);
  EXPECT_TRUE(PlayedSound(device.Played(), DecodedSamples(dir + "tone.wav"), Extent::Whole));
}

}  // namespace
}  // namespace tolvane::testing
