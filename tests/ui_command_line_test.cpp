// The window program's command line: what it opens, what it answers without
// a window, and that those answers need no display.
#include <gtest/gtest.h>

#include <sstream>

#include "support/run_program.h"
#include "ui/main/command_line.h"

namespace tolvane::testing {
namespace {

TEST(CommandLineTest, ReadsOneFileOrAnswersWithoutAWindow) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> exitStatus;
    std::optional<std::string> file;
    std::string out;  // the start of what is printed on stdout
    std::string err;  // the start of what is printed on stderr
  };
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt, "", ""},
      {{"game.pak"}, std::nullopt, "game.pak", "", ""},
      {{"dir/with space.pak"}, std::nullopt, "dir/with space.pak", "", ""},
      {{"-"}, std::nullopt, "-", "", ""},
      {{"--", "-h"}, std::nullopt, "-h", "", ""},
      {{"--", "--", "x"}, 2, std::nullopt, "", "tolvane: more than one FILE: '--', 'x'\nusage:"},
      {{"--help"}, 0, std::nullopt, "usage: tolvane [FILE]\n", ""},
      {{"-h", "x", "y"}, 0, std::nullopt, "usage: tolvane [FILE]\n", ""},
      {{"--version"}, 0, std::nullopt, "tolvane " TOLVANE_VERSION "\n", ""},
      {{"a", "b"}, 2, std::nullopt, "", "tolvane: more than one FILE: 'a', 'b'\nusage: tolvane"},
      {{"--open", "a"}, 2, std::nullopt, "", "tolvane: unknown option '--open'\nusage: tolvane"},
      {{"-platform", "xcb"}, 2, std::nullopt, "", "tolvane: unknown option '-platform'\n"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += "[" + arg + "]";
    SCOPED_TRACE(joined);
    std::ostringstream out;
    std::ostringstream err;
    const StartRequest request = ReadCommandLine(c.args, out, err);
    EXPECT_EQ(request.exitStatus, c.exitStatus);
    EXPECT_EQ(request.file, c.file);
    EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
    EXPECT_EQ(out.str().empty(), c.out.empty()) << out.str();
    EXPECT_TRUE(err.str().starts_with(c.err)) << err.str();
    EXPECT_EQ(err.str().empty(), c.err.empty()) << err.str();
  }
}

TEST(CommandLineTest, TheProgramAnswersWithoutADisplay) {
  // With a display that cannot be reached, creating the application object
  // would abort the program.
  const ChildEnvironment noDisplay = {
      {"DISPLAY", ":999"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
  const ProgramResult help = RunProgram(TOLVANE_APP, {"--help"}, noDisplay);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: tolvane [FILE]\n")) << help.out;
  EXPECT_EQ(help.err, "");
  const ProgramResult version = RunProgram(TOLVANE_APP, {"--version"}, noDisplay);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tolvane " TOLVANE_VERSION "\n");
  const ProgramResult wrong = RunProgram(TOLVANE_APP, {"one", "two"}, noDisplay);
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_TRUE(wrong.err.starts_with("tolvane: more than one FILE")) << wrong.err;
}

}  // namespace
}  // namespace tolvane::testing
