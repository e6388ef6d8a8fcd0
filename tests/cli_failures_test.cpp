// The CLI when things go wrong: signals, sources that are no files, output
// that cannot be written, searches that failed half-way, hostile names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/run_command_line.h"
#include "io/sys_calls.h"
#include "support/change_at_call.h"
#include "support/cli_run.h"
#include "support/run_program.h"
#include "support/signal_at_call.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Le32;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;

/// Runs the CLI through a shell, for redirections.
testing::ProgramResult RunShell(const std::string& command) {
  // The command is one string that the shell splits, so paths put into it must not contain blanks
  // or characters special to the shell. The result carries the shell's exit status, which is the
  // program's own if the command starts with exec.
  return testing::RunProgram("/bin/sh", {"-c", command});
}

/// The CLI in this process, for a signal at an exact point of its work.
testing::ProgramResult RunInProcess(const std::vector<std::string>& args) {
  // System calls replaced by a test act on this process alone, so a started program would not see
  // them. The result has the same form as that of RunCli, and the checks can be written alike.
  std::ostringstream out;
  std::ostringstream err;
  const int status = cli::RunCommandLine(args, out, err);
  return {status, out.str(), err.str()};
}

/// A RIFF WAVE chunk of 16 MiB at 0 (its body: bytes that hold no header),
/// then a header of its own: two finds for the original search, far more
/// bytes than one block to read or to copy.
std::string TwoFindsFarApart(const TempDir& dir) {
  // The first chunk takes 8 + 4 + 16777216 bytes, so the second header stands at offset 16777228.
  // A stop or a change made at the second read therefore comes long before the second find is
  // seen. Calling this again writes the file anew in full.
  const std::vector<std::uint8_t> body(16 << 20, 'x');
  return dir.Write(
      "far.bin", Cat({Chunk(static_cast<std::int32_t>(body.size() + 4), Cat({Bytes("WAVE"), body})),
                      Bytes("RIFF"), Le32(4), Bytes("WAVE")}));
}

using Call = testing::SignalAtCall::Call;

// The status is 130 for each of the three signals, not 128 plus the signal's number, which would
// be 143 for SIGTERM. The JSON stays complete and marks the stop itself, with error null, so a
// stop can be told from a failure.
TEST(CliFailuresTest, ASignalStopsAScanWhichListsItsFindsSoFar) {
  TempDir dir;
  const std::string file = TwoFindsFarApart(dir);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // The first block, with the first find, has been read; the second is
    // being read.
    const testing::SignalAtCall at(Call::Read, 2, signal);
    const auto result = RunInProcess({"scan", "--json", file});
    // Without this check a run that made fewer reads would finish undisturbed, and the failures
    // below would point at the wrong cause.
    ASSERT_TRUE(at.Raised());
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_EQ(result.out,
              "{\"file\": \"" + file +
                  "\", \"method\": \"original\", \"count\": 1, \"finds\": [{\"number\": "
                  "1, \"offset\": 0}], \"error\": null, \"stopped\": true}\n");
    EXPECT_EQ(result.err, "tolvane-cli: stopped; the finds so far are listed\n");
  }
  EXPECT_EQ(RunInProcess({"scan", "--json", file}).out.find("\"stopped\": true"), std::string::npos)
      << "no signal, no stop";
}

// The destination exists before the run, so there are two things to protect: its content must
// survive a stop in the search as well as in the copy, and no temporary file may remain beside it.
// The first is seen by reading it, the second by comparing the folder's names.
TEST(CliFailuresTest, ASignalDuringASearchOrACopyLeavesNothingBehind) {
  TempDir dir;
  const std::string file = TwoFindsFarApart(dir);
  const std::string dest = dir.Write("out.wav", Bytes("the user's file"));
  const auto before = dir.Names();
  const struct {
    const char* method;
    Call call;
    int nth;
    int signal;
  } cases[] = {
      {"original", Call::Read, 2, SIGTERM},   // in the search
      {"original", Call::Write, 1, SIGTERM},  // in the copy, after the search
      {"alternate", Call::Write, 1, SIGTERM},
      // A pipe the command writes to (its report, a folder's other files)
      // was closed by its reader.
      {"original", Call::Write, 1, SIGPIPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.method << (c.call == Call::Read ? " read " : " write ")
                                      << c.nth << " " << strsignal(c.signal));
    // A new object for each case starts the count of calls afresh, so "the first write" means the
    // first of this run.
    const testing::SignalAtCall at(c.call, c.nth, c.signal);
    const auto result = RunInProcess({"extract", "--method", c.method, file, "1", dest});
    ASSERT_TRUE(at.Raised());
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tolvane-cli: stopped; nothing was written\n");
    EXPECT_EQ(ReadAll(dest), Bytes("the user's file"));
    EXPECT_EQ(dir.Names(), before);
  }
}

// Find 1 is complete, so extracting it gives status 0 and the failed search is no more than a
// warning. The chunk cut off at offset 10 was stored as find 2, which makes 3 the first number
// that does not exist; asking for it is wrong usage and gives 2.
TEST(CliFailuresTest, FindsStoredBeforeASearchFailedCanBeExtracted) {
  TempDir dir;
  const auto first = Chunk(2, Bytes("ab"));
  const std::string file = dir.Write("cut.bin", Cat({first, Bytes("RIFF\1")}));
  const std::string dest = dir.Path("one.wav");
  const auto result = RunCli({"extract", "--method", "alternate", file, "1", dest});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadAll(dest), first);
  EXPECT_TRUE(result.err.starts_with("tolvane-cli: warning: Lesen nach Dateiende (EOF)\n"))
      << result.err;
  EXPECT_EQ(RunCli({"extract", "--method", "alternate", file, "3", dest}).status, 2)
      << "only the stored finds";
}

TEST(CliFailuresTest, SourcesThatAreNoFilesAreRefused) {
  TempDir dir;
  const std::string fifo = dir.Path("fifo");
  // Nobody ever opens this FIFO for writing, so an ordinary open for reading would wait for ever.
  // The refusal must come before such an open, or the test hangs.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = dir.Path("socket");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts out zeroed and the last byte is left alone, so the path stays terminated.
  // Binding is what creates the socket's entry in the folder, so no connection is needed.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string path;
    std::string what;
  } cases[] = {
      {fifo, "a pipe or FIFO"},
      {socketPath, "a socket"},
      {"/dev/null", "a character device"},
      {"/proc/self/status", "a /proc file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto text = RunCli({"scan", c.path});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "tolvane-cli: " + c.path + " is " + c.what +
                            ", not a file: save it to a file first and search that\n");
    // With --json the reason goes into the report on standard output under a kind of its own,
    // while the status stays 1. The code is null because no system error is behind it.
    const auto json = RunCli({"scan", "--json", "--method", "alternate", c.path});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"error\": {\"kind\": \"not-a-file\", \"code\": null"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(RunCli({"extract", c.path, "1", dir.Path("x.wav")}).status, 1);
  }
  ::close(listening);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x.wav")));
}

// Each case expects two lines in full: the general text of the error first, then one naming the
// path and the cause. The source for the first three is a bare 8-byte header, which is enough for
// the alternate search to have a find 1 to extract.
TEST(CliFailuresTest, MessagesNameTheFileAndWhy) {
  TempDir dir;
  const std::string wave = dir.Write("w.bin", Chunk(0, {}));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO without a reader for writing, and without waiting, fails with ENXIO; its number
  // is added to 1000, so with ENXIO as 6 the text says 1006. In neg.bin the header stands at
  // offset 2 with length -20, so the chunk would end at 2 + 8 - 20 = -10. That file is written
  // while this array is being filled.
  const Case cases[] = {
      {{"extract", "--method", "alternate", wave, "1", fifo},
       "tolvane-cli: I/O-Fehler " + std::to_string(1000 + ENXIO) + ".\ntolvane-cli: " + fifo +
           ": a FIFO that no program reads from\n"},
      {{"extract", "--method", "alternate", wave, "1", dir.Path("")},
       "tolvane-cli: Dateizugriff verweigert.\ntolvane-cli: " + dir.Path("") +
           ": destination is a directory\n"},
      {{"extract", "--method", "alternate", wave, "1", wave},
       "tolvane-cli: Ziel ist die durchsuchte Datei selbst.\ntolvane-cli: " + wave +
           " is the searched file " + wave + " itself\n"},
      {{"scan", "--method", "alternate", dir.Write("neg.bin", Cat({Bytes("ab"), Chunk(-20, {})}))},
       "tolvane-cli: I/O-Fehler 131.\ntolvane-cli: " + dir.Path("neg.bin") +
           ": a chunk's length points before the start of the file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto result = RunCli(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

// The escape must be reversible: because % itself becomes %25, a file really called %FF.bin cannot
// be mistaken for one whose name is the byte 0xFF. The same form is checked in text, JSON, JSON
// lines and an error message, so a name copied from one matches the others.
TEST(CliFailuresTest, NamesAreEscapedAlikeInTextAndJsonAndNoTwoPrintAlike) {
  TempDir dir;
  const std::pair<std::string, std::string> names[] = {
      {"a\nb\x1b[31m.bin", "a%0Ab%1B[31m.bin"},  // a newline and an escape sequence
      {"\xff.bin", "%FF.bin"},                   // bytes that are not UTF-8 ...
      {"\xfe.bin", "%FE.bin"},                   // ... each its own
      {"%FF.bin", "%25FF.bin"},                  // no name prints as another
      {"\xc3\xa4\x7f.bin", "\xc3\xa4%7F.bin"},   // UTF-8 stays as it is
  };
  for (const auto& [name, shown] : names) {
    SCOPED_TRACE(shown);
    const std::string file = dir.Write(name, Chunk(0, {}));
    const auto text = RunCli({"scan", "--method", "alternate", file});
    EXPECT_EQ(text.out, dir.Path(shown) + ": 1 find (alternate search)\n  1\toffset 0\n");
    const auto json = RunCli({"scan", "--json", "--method", "alternate", file});
    EXPECT_TRUE(json.out.starts_with("{\"file\": \"" + dir.Path(shown) + "\", ")) << json.out;
    const auto lines = RunCli({"scan", "--jsonl", "--unlimited", file});
    EXPECT_NE(lines.out.find("{\"file\": \"" + dir.Path(shown) + "\", "), std::string::npos)
        << lines.out;
    // This path does not exist, so the name reaches the user through the error message, which has
    // to escape it as well.
    const auto missing = RunCli({"extract", file + ".gone", "1", dir.Path("x.wav")});
    EXPECT_NE(missing.err.find(dir.Path(shown) + ".gone: no such file"), std::string::npos)
        << missing.err;
  }
}

// Writing to /dev/full fails as if the disk had no space left. The program must notice this even
// if its output was buffered until the end, and report it on standard error, which is not
// redirected.
TEST(CliFailuresTest, OutputThatCannotBeWrittenFails) {
  TempDir dir;
  const std::string wave = dir.Write("w.bin", Cat({Bytes("RIFF"), Le32(4), Bytes("WAVE")}));
  for (const std::string& command :
       {"scan " + wave, "scan --json " + wave, "extract " + wave + " 1 " + dir.Path("o.wav")}) {
    SCOPED_TRACE(command);
    // With exec the program takes the shell's place, so the status checked is its own.
    const auto result =
        RunShell(std::string("exec ") + TOLVANE_CLI + " " + command + " > /dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolvane-cli: cannot write to standard output\n");
  }
}

/// What running out of memory raises: the allocator, and thread creation
/// (std::thread reports ENOMEM or EAGAIN as std::system_error).
int lackRaised = 0;
// Takes the place of pread and throws where a read would return. The value 0 stands for the
// allocator's exception, and other values are errno numbers packed the way std::thread does it.
ssize_t LackOfMemory(int, void*, std::size_t, off_t) {
  if (lackRaised == 0) throw std::bad_alloc();
  throw std::system_error(lackRaised, std::generic_category(), "thread");
}

TEST(CliFailuresTest, OutOfMemoryIsTheProgramsOwnErrorInJson) {
  TempDir dir;
  const std::string wave = dir.Write("w.bin", Cat({Bytes("RIFF"), Le32(4), Bytes("WAVE")}));
  // The source is written before the calls are replaced, and the replacement then holds for the
  // whole test. Only lackRaised changes between rounds, so it has to be set before each run.
  sys::Calls calls = sys::Active();
  calls.pread = &LackOfMemory;
  const sys::ScopedSysCalls scoped(calls);
  for (const int raised : {0, ENOMEM, EAGAIN}) {
    lackRaised = raised;
    for (const char* method : {"original", "alternate"}) {
      SCOPED_TRACE(::testing::Message() << method << " " << raised);
      // RunScan is called directly here to check the report, and the complete command line is run
      // below, where the lines on standard error are checked too. Both must treat the three
      // exceptions as one error of kind memory, with no finds and a null code.
      std::ostringstream out;
      std::ostringstream err;
      const auto options = cli::ParseOptions({"scan", "--json", "--method", method, wave});
      EXPECT_EQ(cli::RunScan(options, out, err), 1);
      EXPECT_EQ(out.str(), "{\"file\": \"" + wave + "\", \"method\": \"" + method +
                               "\", \"count\": 0, \"finds\": [], \"error\": {\"kind\": \"memory\", "
                               "\"code\": null, \"text\": \"Speicher reicht nicht aus.\"}, "
                               "\"stopped\": false}\n");
      // The last line of --jsonl is written too, and the file is named.
      const auto lines = RunInProcess({"scan", "--unlimited", "--jsonl", "--method", method, wave});
      EXPECT_EQ(lines.status, 1);
      EXPECT_TRUE(
          lines.out.ends_with("\"error\": {\"kind\": \"memory\", \"code\": null, \"text\": "
                              "\"Speicher reicht nicht aus.\"}, \"stopped\": false}\n"))
          << lines.out;
      EXPECT_EQ(lines.err,
                "tolvane-cli: Speicher reicht nicht aus.\ntolvane-cli: not enough memory for " +
                    wave + "\n");
    }
  }
}

// The commands differ in how they come back to the file after the search: for one find, for a
// folder of finds, with and without the limit, or for details. Each must notice that the path now
// leads to another file.
TEST(CliFailuresTest, AFileReplacedBetweenTheSearchAndTheCopyIsNotCopiedFrom) {
  const std::vector<std::vector<std::string>> commands = {
      {"extract", "FILE", "1", "DEST"},
      {"extract", "--unlimited", "FILE", "1", "DEST"},
      {"extract", "--all", "FILE", "DIR"},
      {"extract", "--all", "--unlimited", "FILE", "DIR"},
      {"scan", "--details", "FILE"},
  };
  // The arguments are copied for each round, because the words FILE, DEST and DIR are replaced by
  // paths in a folder that exists for that round alone.
  for (std::vector<std::string> args : commands) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes = Cat({Bytes("junk"), Chunk(8, Bytes("WAVEdata"))});
    const std::string file = dir.Write("file.bin", bytes);
    for (std::string& arg : args) {
      if (arg == "FILE") arg = file;
      if (arg == "DEST") arg = dir.Path("one.wav");
      if (arg == "DIR") arg = dir.Path("out");
    }
    SCOPED_TRACE(args[1]);
    // The search opens the file first; the copy opens it again.
    const testing::ChangeAtCall replace(
        testing::ChangeAtCall::Call::Open, 2,
        [&] {
          // The new file is as long as the old one, 20 bytes, so its size gives nothing away; it
          // holds zeros instead of a header. Renaming it over the old name swaps the file in one
          // step and leaves no new.bin behind for the walk below to find.
          std::filesystem::rename(dir.Write("new.bin", std::vector<std::uint8_t>(bytes.size())),
                                  file);
        },
        "file.bin");
    const auto result = RunInProcess(args);
    EXPECT_TRUE(replace.Changed());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(file + ": changed since it was searched"), std::string::npos)
        << result.err;
    // The walk goes into subfolders because the bulk commands save below DIR. An empty folder is
    // accepted; a regular file other than the source would mean that bytes of the replacement had
    // been saved.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path(""))) {
      EXPECT_FALSE(entry.is_regular_file() && entry.path() != file) << entry.path() << " saved";
    }
  }
}

// The file is cut from 16777240 bytes to 1 << 20 = 1048576, which leaves find 1 in place and
// removes the second header. The finds so far are still printed, but the status is 1, and the
// summary gives both sizes so that the count is not taken as complete.
TEST(CliFailuresTest, AFileThatShrankDuringTheSearchSaysSoInTheSummary) {
  TempDir dir;
  const std::string file = TwoFindsFarApart(dir);
  const auto size = std::to_string(std::filesystem::file_size(file));
  const std::string changed =
      "tolvane-cli: Datei wurde während der Suche verändert.\ntolvane-cli: " + file +
      ": shrank from " + size +
      " to 1048576 bytes during the search; its finds may not be all "
      "there are\n";
  const std::string error =
      "\"error\": {\"kind\": \"changed\", \"code\": null, \"text\": \"Datei wurde während der "
      "Suche verändert.\"}, \"stopped\": false}\n";
  const struct {
    std::vector<std::string> args;
    std::string out;  // how the output ends
  } cases[] = {
      {{"scan", "--json", file},
       "\"count\": 1, \"finds\": [{\"number\": 1, \"offset\": 0}], " + error},
      {{"scan", "--unlimited", "--jsonl", file}, "\"count\": 1, " + error},
      {{"scan", file}, ": 1 find (original search)\n  1\toffset 0\n"},
      {{"scan", "--method", "alternate", file}, ": 1 find (alternate search)\n  1\toffset 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    TwoFindsFarApart(dir);  // whole again
    // The first block, with the first find, has been read; the file is cut
    // before the second is.
    const testing::ChangeAtCall cut(testing::ChangeAtCall::Call::Read, 2,
                                    [&] { std::filesystem::resize_file(file, 1 << 20); });
    const auto result = RunInProcess(c.args);
    EXPECT_TRUE(cut.Changed());
    EXPECT_EQ(result.status, 1);
    // The beginning of the output differs by format and holds the path, so the end is compared. In
    // the two text cases it has no sign of the failure, which makes the message on standard error,
    // the same for both methods, the place where it is told.
    EXPECT_TRUE(result.out.ends_with(c.out)) << result.out;
    EXPECT_EQ(result.err, changed);
  }
}

}  // namespace
}  // namespace tolvane
