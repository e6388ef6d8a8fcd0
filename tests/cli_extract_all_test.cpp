// extract --all / --numbers: the real binary for what a user sees, the
// command in-process where a signal must arrive at an exact moment.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "io/sys_calls.h"
#include "samples/wave_builder.h"
#include "save/save_finds.h"
#include "support/cli_run.h"
#include "support/planted.h"
#include "support/run_program.h"
#include "support/scan_schema.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Listing;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;
namespace fs = std::filesystem;

// Checks bulk extraction by what is really left on disk: a test writes a source into a TempDir,
// runs the command, and compares exit status, printed report and folder listing. SavedLines turns
// the text report into Line values, whose number and offset let a test rebuild a file's name or
// repeat that extraction singly. WaveOfSize and StoredEntry build sources of known layout, so
// expected offsets and sizes can be worked out by hand. Number lists are also parsed directly,
// without a run. The signal test shares stopSignal with the write function it installs, so the
// variable must be set before the run.
struct Line {
  int number;
  long offset;
  std::string path;
  long size;
};

/// The "find N at offset O -> PATH (S bytes)" lines of extract's output.
std::vector<Line> SavedLines(const std::string& out) {
  // The path group is greedy and the whole line must match, so a path that itself holds " (" is
  // still split at the last size in brackets. The regex is static because building one is slow and
  // the pattern does not change between calls.
  static const std::regex line(R"(find (\d+) at offset (\d+) -> (.*) \((\d+) bytes\))");
  std::vector<Line> lines;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    std::smatch match;
    // A function that returns a value cannot use ASSERT, so a line of another form is reported
    // here and the loop goes on. The groups are then empty and std::stoi throws on the next
    // statement, which ends the test as failed.
    EXPECT_TRUE(std::regex_match(text, match, line)) << text;
    lines.push_back({std::stoi(match[1]), std::stol(match[2]), match[3], std::stol(match[4])});
  }
  return lines;
}

// The single extract serves as the reference: each find the bulk run reports is extracted again by
// its number, and the two files must hold the same bytes. This proves that the two commands agree
// for both search methods, not that the bytes themselves are right.
TEST(CliExtractAllTest, WritesTheFilesSingleExtractsWriteUnderTheirNames) {
  TempDir dir;
  const std::string file = dir.Write("pack.bin", testing::NestedAndOverlappingWaves());
  for (const char* method : {"original", "alternate"}) {
    SCOPED_TRACE(method);
    // Each method gets a folder of its own. In a shared one, names left by the first method could
    // make the second run refuse, since a taken name without --force ends with status 1.
    const std::string out = dir.Path(std::string("out-") + method);
    const auto all = RunCli({"extract", "--all", "--method", method, file, out});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    const auto lines = SavedLines(all.out);
    // Alternate: the outer wave hides the inner one, the overlapping one
    // hides the start of the next, which is no find then.
    ASSERT_EQ(lines.size(), std::string(method) == "original" ? 4U : 2U);
    std::vector<std::string> names;
    for (const Line& line : lines) {
      SCOPED_TRACE(line.number);
      EXPECT_EQ(line.path, out + "/" + FindFileName(file, line.number, line.offset));
      // The same path is used for each find, so a single extract replaces the file of the one
      // before. It lies beside the output folder, not in it, or the listing at the end would show
      // one name too many.
      const std::string single = dir.Path("single.wav");
      const auto one =
          RunCli({"extract", "--method", method, file, std::to_string(line.number), single});
      ASSERT_EQ(one.status, 0) << one.err;
      EXPECT_EQ(ReadAll(line.path), ReadAll(single));
      EXPECT_EQ(line.size, static_cast<long>(ReadAll(single).size()));
      names.push_back(fs::path(line.path).filename());
    }
    // The report runs by find number while Listing gives names in sorted order, so both sides are
    // brought into the same order. Equality then catches a missing file as well as a leftover one.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Listing(out), names) << "nothing else in DIR";
  }
}

// The steps build on each other and cannot be reordered: three of four finds are saved, one file
// is overwritten with foreign bytes, two runs are refused, one fills the gap, one skips, and the
// last replaces everything.
TEST(CliExtractAllTest, ASecondRunRefusesBeforeWritingForceReplacesSkipExistingFillsIn) {
  TempDir dir;
  const std::string file = dir.Write("pack.bin", testing::NestedAndOverlappingWaves());
  const std::string out = dir.Path("out");
  // Find 2 is left out so that the later runs meet both taken names and a free one. The names
  // carry the find number and the offset in hex: find 3 at offset 46 becomes pack-0003-2e.wav.
  ASSERT_EQ(RunCli({"extract", "--numbers", "1,3-4", file, out}).status, 0);
  const std::string first = out + "/pack-0001-4.wav";
  const std::string third = out + "/pack-0003-2e.wav";
  // These 14 bytes stand where a 40-byte wave was, so a run that touches the file shows up both in
  // its content and in its length.
  dir.Write("out/pack-0001-4.wav", Bytes("the user's own"));
  const auto listed = Listing(out);
  const auto third_bytes = ReadAll(third);

  const auto again = RunCli({"extract", "--all", file, out});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  // The whole of standard error is compared, so the conflicts must be listed completely and in the
  // order of the finds. Find 2 is not among them because its name is free, yet it is not written
  // either: the names are checked before the first file is saved.
  EXPECT_EQ(again.err,
            "tolvane-cli: nothing was written; these files exist (--force replaces them):\n"
            "  " +
                first + "\n  " + third + "\n  " + out + "/pack-0004-3f.wav\n");
  EXPECT_EQ(Listing(out), listed) << "find 2 was not written either";
  EXPECT_EQ(ReadAll(first), Bytes("the user's own"));

  // With --json the same refusal goes to standard output: the taken names stand under conflicts,
  // and finds stays empty because no copy was started. Under --skip-existing the same three names
  // move to skipped, and the error becomes null.
  const auto manifest = RunCli({"extract", "--all", "--json", file, out});
  EXPECT_EQ(manifest.status, 1);
  EXPECT_NE(manifest.out.find("\"finds\": [], \"skipped\": [], \"conflicts\": [\"" + first +
                              "\", \"" + third + "\", \"" + out +
                              "/pack-0004-3f.wav\"], \"error\": {\"kind\": \"exists\""),
            std::string::npos)
      << manifest.out;
  EXPECT_EQ(Listing(out), listed);

  // Skipping the taken names fills in find 2 alone and leaves the user's file.
  const auto filled = RunCli({"extract", "--all", "--skip-existing", "--json", file, out});
  EXPECT_EQ(filled.status, 0) << filled.err;
  EXPECT_NE(filled.out.find("\"skipped\": [\"" + first + "\", \"" + third + "\", \"" + out +
                            "/pack-0004-3f.wav\"], \"conflicts\": [], \"error\": null"),
            std::string::npos)
      << filled.out;
  EXPECT_EQ(Listing(out).size(), 4U);
  EXPECT_EQ(ReadAll(first), Bytes("the user's own"));
  // Both names are taken by now, so this run saves nothing and still succeeds. The listing is
  // sorted and zero-padded numbers sort like the finds themselves, so entry 1 of it is the name of
  // find 2.
  const auto refilled = RunCli({"extract", "--numbers", "1-2", "--skip-existing", file, out});
  EXPECT_EQ(refilled.status, 0) << refilled.err;
  EXPECT_EQ(refilled.out,
            first + " exists: skipped\n" + out + "/" + Listing(out)[1] + " exists: skipped\n");

  const auto forced = RunCli({"extract", "--all", "--force", file, out});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(SavedLines(forced.out).size(), 4U);
  // The size tells the wave from the 14 bytes planted earlier. The third file was never altered,
  // so after being replaced it must equal the copy taken at the start.
  EXPECT_EQ(ReadAll(first).size(), 40U);
  EXPECT_EQ(ReadAll(third), third_bytes);
}

/// A RIFF WAVE chunk of size bytes in all.
std::vector<std::uint8_t> WaveOfSize(std::int32_t size, char fill) {
  // The length field leaves out the 8 bytes of tag and length, and the fill leaves out "WAVE" as
  // well. For 1008 bytes the field says 1000, followed by 4 bytes of "WAVE" and 996 of fill. The
  // size must be at least 12, as a smaller one would turn the fill count into a huge unsigned
  // number.
  return Chunk(size - 8, Cat({Bytes("WAVE"), std::vector<std::uint8_t>(size - 12, fill)}));
}

TEST(CliExtractAllTest, AFullTargetLeavesNoPartialFileAndTheManifestSaysWhichFindFailed) {
  TempDir dir;
  const std::string file = dir.Write(
      "pack.bin",
      Cat({Bytes("lead"), WaveOfSize(1008, 'a'), WaveOfSize(6008, 'b'), WaveOfSize(2008, 'c')}));
  const std::string out = dir.Path("out");
  // No file may grow past 4 KiB: find 2 does not fit, the manifest does.
  const auto result = testing::RunProgram("prlimit", {"--fsize=4096", "--", TOLVANE_CLI, "extract",
                                                      "--json", "--numbers", "3,1-2", file, out});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_TRUE(testing::MatchesExtractAllSchema(result.out));
  // The offsets follow from the layout: 4 bytes of lead, then 4 + 1008 = 1012, then 1012 + 6008 =
  // 7020, which are 4, 3f4 and 1b6c in hex. The list 3,1-2 is worked through in file order. A find
  // that fails is reported with size 0 and its own error, while the outer error stays null and
  // find 3 is still saved.
  EXPECT_EQ(result.out,
            "{\"file\": \"" + file + "\", \"method\": \"original\", \"directory\": \"" + out +
                "\", \"count\": 3, \"finds\": ["
                "{\"number\": 1, \"offset\": 4, \"path\": \"" +
                out +
                "/pack-0001-4.wav\", \"size\": 1008, \"error\": null}, "
                "{\"number\": 2, \"offset\": 1012, \"path\": \"" +
                out +
                "/pack-0002-3f4.wav\", \"size\": 0, \"error\": {\"kind\": \"io\", \"code\": 101, "
                "\"text\": \"Kapazität der Diskette/Festplatte erschöpft.\"}}, "
                "{\"number\": 3, \"offset\": 7020, \"path\": \"" +
                out +
                "/pack-0003-1b6c.wav\", \"size\": 2008, \"error\": null}], "
                "\"skipped\": [], \"conflicts\": [], \"error\": null, \"stopped\": false}\n");
  // The failed file is removed, not left at the 4096 bytes that fitted. Its absence is also what
  // lets the next run ask for find 2 again without meeting a taken name.
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"pack-0001-4.wav", "pack-0003-1b6c.wav"}))
      << "no partial file";
  EXPECT_EQ(ReadAll(out + "/pack-0003-1b6c.wav"), WaveOfSize(2008, 'c'));
  // In words: the limit, not a full disk.
  const auto text = testing::RunProgram(
      "prlimit", {"--fsize=4096", "--", TOLVANE_CLI, "extract", "--numbers", "2", file, out});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(
      text.err.find("tolvane-cli: " + out +
                    "/pack-0002-3f4.wav: the file is larger than the file-size limit allows\n"),
      std::string::npos)
      << text.err;
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"pack-0001-4.wav", "pack-0003-1b6c.wav"}));
}

TEST(CliExtractAllTest, AFolderThatCannotBeMadeIsNamedWithTheCause) {
  TempDir dir;
  // The source is valid and holds a find, so the run gets past the search and fails at making the
  // folder. Permissions would not do as the obstacle, because root ignores them.
  const std::string file = dir.Write("pack.bin", Cat({Bytes("lead"), WaveOfSize(1008, 'a')}));
  // DIR below a file: no folder can be made there, whoever runs it.
  const std::string out = file + "/out";
  const auto result = RunCli({"extract", "--all", file, out});
  EXPECT_EQ(result.status, 1);
  const std::string explanation = "tolvane-cli: " + out + ":";
  EXPECT_NE(result.err.find(explanation), std::string::npos)
      << "the German text is followed by a line naming the folder: " << result.err;
}

// The source holds a complete chunk of 10 bytes, then "RIFF" with a single byte of its four-byte
// length. The search therefore fails at offset 10 with two finds already stored, and the run goes
// on with those after a warning.
TEST(CliExtractAllTest, FindsStoredBeforeASearchFailedAreSavedWithAWarning) {
  TempDir dir;
  const auto first = Chunk(2, Bytes("ab"));
  const std::string file = dir.Write("cut.bin", Cat({first, Bytes("RIFF\1")}));
  const std::string out = dir.Path("out");
  const auto result = RunCli({"extract", "--all", "--json", "--method", "alternate", file, out});
  EXPECT_TRUE(result.err.starts_with("tolvane-cli: warning: Lesen nach Dateiende (EOF)\n"))
      << result.err;
  // The search stored the cut-off chunk as find 2 before it failed on it;
  // copying that one fails in turn, so the status is 1.
  EXPECT_EQ(result.status, 1) << result.err;
  const std::string cut = out + "/cut-0002-a.wav";
  EXPECT_NE(result.out.find(
                "\"count\": 2, \"finds\": [{\"number\": 1, \"offset\": 0, \"path\": \"" + out +
                "/cut-0001-0.wav\", \"size\": 10, \"error\": null}, "
                "{\"number\": 2, \"offset\": 10, \"path\": \"" +
                cut + "\", \"size\": 0, \"error\": {\"kind\": \"io\", \"code\": 100, "),
            std::string::npos)
      << result.out;
  // The cut-off find must leave no file, not even an empty one, although the manifest names the
  // path it would have had.
  EXPECT_EQ(Listing(out), std::vector<std::string>{"cut-0001-0.wav"});
  EXPECT_EQ(ReadAll(out + "/cut-0001-0.wav"), first);

  // Without a stored find there is nothing to save: the error, no manifest.
  const auto none =
      RunCli({"extract", "--all", "--json", dir.Path("missing.bin"), dir.Path("out2")});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(none.err.starts_with("tolvane-cli: Datei nicht gefunden.\n")) << none.err;
  EXPECT_FALSE(fs::exists(dir.Path("out2")));
}

// The result is a normal form: ranges are sorted, and those that overlap or touch are joined. In
// 9-9,3,2-4 the 3 disappears into 2-4, and 5-6,1-2,3-4 becomes the one range 1 to 6.
TEST(CliExtractAllTest, NumberListsAreParsedStrictlyIntoRanges) {
  using Ranges = std::vector<cli::FindNumbers::Range>;
  const std::pair<const char*, Ranges> good[] = {
      {"1", {{1, 1}}},
      {"1,4,7-9", {{1, 1}, {4, 4}, {7, 9}}},
      {"9-9,3,2-4", {{2, 4}, {9, 9}}},
      {"5-6,1-2,3-4", {{1, 6}}},
      {"1000", {{1000, 1000}}},
      {"998-1000", {{998, 1000}}},
  };
  for (const auto& [text, ranges] : good) {
    EXPECT_EQ(cli::ParseNumberList(text).Ranges(), ranges) << text;
  }
  // Blanks, signs, empty items and other number notations are refused, not skipped over. Without a
  // second argument the highest number is 1000, so 1001 fails both alone and as the end of a
  // range; the last entry does not even fit in 32 bits.
  for (const char* bad : {"", "0", "1001", "1,", ",1", "1,,2", "-3", "3-", "4-2", "1-2-3", "+1",
                          " 1", "1 ", "1;2", "0x10", "1e3", "1-1001", "99999999999"}) {
    EXPECT_THROW(cli::ParseNumberList(bad), cli::UsageError) << '"' << bad << '"';
  }
  const cli::FindNumbers numbers = cli::ParseNumberList("2-3,7,10-2000000000", 2000000000);
  EXPECT_EQ(numbers.Highest(), 2000000000);
  for (const std::uint64_t in : {2ULL, 3ULL, 7ULL, 10ULL, 11ULL, 1999999999ULL, 2000000000ULL}) {
    EXPECT_TRUE(numbers.Contains(in)) << in;
  }
  // These are the neighbours just outside each range, plus 4294967298. That one is 2 to the power
  // of 32 plus 2, so cutting it down to 32 bits would give 2, which is in the list, and Contains
  // would wrongly say yes.
  for (const std::uint64_t out :
       {0ULL, 1ULL, 4ULL, 6ULL, 8ULL, 9ULL, 2000000001ULL, 4294967298ULL}) {
    EXPECT_FALSE(numbers.Contains(out)) << out;
  }
}

TEST(CliExtractAllTest, AHugeRangeCostsNoMemoryBeforeTheSearch) {
#if defined(__SANITIZE_ADDRESS__)
  // GTEST_SKIP returns from the test, so nothing below runs in such a build.
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit on it fits";
#endif
  TempDir dir;
  const std::string file = dir.Write("pack.bin", testing::NestedAndOverlappingWaves());
  const std::string out = dir.Path("out");
  // A list of every number in the range would need 8 GB; 1 GiB of address
  // space is plenty for ranges.
  const auto result =
      testing::RunProgram("prlimit", {"--as=1073741824", "--", TOLVANE_CLI, "extract",
                                      "--unlimited", "--numbers", "2-3,1-2000000000", file, out});
  // Find 2000000000 is asked for but the file has 4 finds, so this is a usage error and known only
  // after the search. Running out of memory would give another message, which is why the text is
  // checked along with the status.
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_TRUE(result.err.starts_with("tolvane-cli: --numbers: " + file +
                                     " has 4 finds, find 2000000000 does not exist\n"))
      << result.err;
  EXPECT_FALSE(fs::exists(out));
  // The counterpart under the same limit: a short list succeeds, so the failure above comes from
  // the missing find and not from too little address space for the program itself.
  const auto some = testing::RunProgram("prlimit", {"--as=1073741824", "--", TOLVANE_CLI, "extract",
                                                    "--unlimited", "--numbers", "2-3", file, out});
  EXPECT_EQ(some.status, 0) << some.err;
  const auto lines = SavedLines(some.out);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].number, 2);
  EXPECT_EQ(lines[1].number, 3);
}

TEST(CliExtractAllTest, WrongUsageExitsWith2NamingTheFaultAndWritesNothing) {
  TempDir dir;
  const std::string file = dir.Write("pack.bin", testing::NestedAndOverlappingWaves());
  const std::string out = dir.Path("out");
  // The faults differ in when they can be noticed. Most lie in the arguments alone, but the list
  // 2,5 is well formed and fails only once the search has counted 4 finds; even then the output
  // folder must not have been created.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"extract", "--all", file}, "extract takes 2 operands, got 1"},
      {{"extract", "--all", file, "1", out}, "extract takes 2 operands, got 3"},
      {{"extract", "--all", "--numbers", "1", file, out}, "--all and --numbers exclude each other"},
      {{"extract", "--numbers", "1,x", file, out},
       "--numbers takes numbers and ranges such as 1,4,7-9, got '1,x'"},
      {{"extract", "--numbers", file, out},
       "--numbers takes numbers and ranges such as 1,4,7-9, got '" + file + "'"},
      {{"extract", file, out, "--numbers"}, "--numbers needs a list such as 1,4,7-9"},
      {{"extract", "--numbers=", file, out},
       "--numbers takes numbers and ranges such as 1,4,7-9, got ''"},
      {{"extract", "--numbers", "1001", file, out},
       "--numbers: finds are numbered 1 to 1000, got 1001"},
      {{"extract", "--numbers", "1001", "--unlimited", "--numbers", "5-3", file, out},
       "--numbers: the range 5-3 runs backwards"},
      {{"extract", "--force", file, "1", out}, "--json and --force go with --all or --numbers"},
      {{"extract", "--skip-existing", file, "1", out},
       "--skip-existing goes with --all or --numbers"},
      {{"extract", "--all", "--force", "--skip-existing", file, out},
       "--force and --skip-existing exclude each other"},
      {{"extract", "--numbers", "2,5", file, out},
       "--numbers: " + file + " has 4 finds, find 5 does not exist"},
      {{"scan", "--all", file}, "unknown option '--all' for scan"},
      {{"play", "--numbers", "1", file}, "unknown option '--numbers' for play"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto result = RunCli(c.args);
    EXPECT_EQ(result.status, 2);
    // The entire error output is compared: one line naming the fault, then the usage text. An
    // additional warning or a second message would fail the case.
    EXPECT_EQ(result.err, "tolvane-cli: " + c.message + "\n" + cli::UsageText());
    EXPECT_FALSE(fs::exists(out));
  }
}

// For each kind of planted entry the run is made twice on the same folder, first without --force
// and then with it. Both the entry at the name and whatever it leads to are recorded beforehand,
// because a write through a link would change the second while the first looked the same.
TEST(CliExtractAllTest, WhatIsAtAFindsNameIsKeptOrReplacedButNeverWrittenThrough) {
  const auto bytes = testing::NestedAndOverlappingWaves();
  // Find 1 starts at offset 4 and is 40 bytes long, so its bytes are 4 up to but not including 44.
  const std::vector<std::uint8_t> first(bytes.begin() + 4, bytes.begin() + 44);
  for (const testing::Planted& planted : testing::PlantedEntries()) {
    SCOPED_TRACE(planted.what);
    TempDir dir;
    // What a planted entry leads to is kept outside the source's folder, so its content can be
    // compared on its own.
    TempDir aside;
    const std::string file = dir.Write("pack.bin", bytes);
    const std::string out = dir.Path("out");
    fs::create_directory(out);
    const std::string name = out + "/pack-0001-4.wav";
    planted.make(name, aside);
    const std::string was = testing::EntryAt(name);
    const auto leadsTo = testing::EntriesIn(aside.Path(""));

    const auto kept = RunCli({"extract", "--all", file, out});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("these files exist (--force replaces them):\n  " + name + "\n"),
              std::string::npos)
        << kept.err;
    // The one entry must still be there as it was, and none of the other three finds may have been
    // saved beside it.
    EXPECT_EQ(testing::EntriesIn(out), std::vector<std::string>{"pack-0001-4.wav: " + was});

    const auto replaced = RunCli({"extract", "--all", "--force", file, out});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    // Read only as a regular file: a FIFO left there would block the read.
    EXPECT_EQ(testing::EntryAt(name), "file: " + std::string(first.begin(), first.end()));
    EXPECT_EQ(Listing(out).size(), 4U);
    EXPECT_EQ(testing::EntriesIn(aside.Path("")), leadsTo) << "what it led to is untouched";
  }
}

// The source is a folder, so its structure is repeated below the output folder, and in/sub needs
// out/sub, which is a link here. That file fails while top.bin is still saved, so the status is 1
// without the run being cut short. Passing --force changes nothing about this.
TEST(CliExtractAllTest, ALinkAtAFolderNameBelowDirIsRefusedByNameAndNotFollowed) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "without --force");
    TempDir dir;
    TempDir elsewhere;
    const auto wave = Cat({Bytes("lead"), WaveOfSize(1008, 'a')});
    fs::create_directories(dir.Path("in/sub"));
    dir.Write("in/sub/pack.bin", wave);
    dir.Write("in/top.bin", wave);
    const std::string out = dir.Path("out");
    fs::create_directory(out);
    fs::create_symlink(elsewhere.Path(""), out + "/sub");
    std::vector<std::string> args{"extract", "--all", dir.Path("in"), out};
    // The option goes in right after the command word, which leaves the two operands last and in
    // order.
    if (force) args.insert(args.begin() + 1, "--force");
    const auto result = RunCli(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("tolvane-cli: " + out +
                              "/sub: is a symbolic link, which saving never follows\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(elsewhere.Names().empty()) << "nothing made through the link";
    EXPECT_EQ(ReadAll(out + "/top.bin/top-0001-4.wav"), WaveOfSize(1008, 'a'))
        << "the other file's finds are saved";
  }
}

/// A ZIP entry of data stored as it is, under name: its local header and
/// its bytes, which is all a search for entries looks at.
std::vector<std::uint8_t> StoredEntry(const std::string& name,
                                      const std::vector<std::uint8_t>& data) {
  // This is the usual CRC-32, computed bit by bit: it starts with all ones, and the result is
  // inverted when written below. Subtracting the low bit from 0 gives a mask of all ones or all
  // zeros, so the polynomial is applied just when a 1 is shifted out. Empty data leaves
  // 0xFFFFFFFF, which is stored as 0.
  std::uint32_t crc = 0xFFFFFFFF;
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  const auto size = static_cast<std::int32_t>(data.size());
  // The order and widths are those of a ZIP local header, 30 bytes before the name. Method 0 means
  // stored, so both size fields hold the same number, and one 32-bit zero covers time and date.
  // The name's length must fit in 16 bits and the data's in a signed 32-bit number.
  return Cat({Bytes("PK\3\4"), testing::Le16(10), testing::Le16(0), testing::Le16(0),
              testing::Le32(0), testing::Le32(static_cast<std::int32_t>(~crc)), testing::Le32(size),
              testing::Le32(size), testing::Le16(static_cast<std::uint16_t>(name.size())),
              testing::Le16(0), Bytes(name), data});
}

TEST(CliExtractAllTest, NamesAreCutToFitBetweenCharactersAndEscaped) {
  TempDir dir;
  // A file's name of 250 bytes: the stem gives way to the number and offset.
  const std::string longName =
      dir.Write(std::string(246, 'f') + ".bin", testing::NestedAndOverlappingWaves());
  const std::string out = dir.Path("out");
  const auto plain = RunCli({"extract", "--all", longName, out});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto names = Listing(out);
  ASSERT_EQ(names.size(), 4U);
  // The ending -0001-4.wav takes 11 bytes, which leaves 255 - 11 = 244 for the stem. Two of its
  // 246 bytes are dropped, and number and offset stay whole.
  EXPECT_NE(std::find(names.begin(), names.end(), std::string(244, 'f') + "-0001-4.wav"),
            names.end())
      << ::testing::PrintToString(names);
  for (const std::string& name : names) EXPECT_LE(name.size(), 255U) << name;

  // Members with a long name, control bytes and bytes that are not UTF-8,
  // in a file with a stem of 46 bytes.
  const auto wave = samples::ToneWave(440, 0.01, 8000);
  const std::string zip = dir.Write(
      std::string(46, 's') + ".zip",
      Cat({StoredEntry("sounds/" + std::string(200, 'm'), wave),
           StoredEntry("sfx/bad\nname\x1b[31m.wav", wave), StoredEntry("\xff\xfex.wav", wave)}));
  const std::string members = dir.Path("members");
  const auto deep = RunCli({"extract", "--all", "--deep", zip, members});
  ASSERT_EQ(deep.status, 0) << deep.err;
  const auto saved = Listing(members);
  // The folder part of a member's name is dropped, bytes that cannot be shown become % and two hex
  // digits, and .wav is added where it is missing. The longest ending has 205 bytes, so with 45
  // bytes of stem 5 remain for what stands between them.
  for (const std::string& part :
       {"-" + std::string(200, 'm') + ".wav", std::string("-bad%0Aname%1B[31m.wav"),
        std::string("-%FF%FEx.wav")}) {
    SCOPED_TRACE(part);
    const auto named = std::find_if(saved.begin(), saved.end(),
                                    [&](const std::string& name) { return name.ends_with(part); });
    ASSERT_NE(named, saved.end()) << ::testing::PrintToString(saved);
    EXPECT_TRUE(named->starts_with(std::string(45, 's'))) << *named;
    EXPECT_EQ(ReadAll(members + "/" + *named), wave);
  }
  for (const std::string& name : saved) {
    EXPECT_LE(name.size(), 255U) << name;
    // Plain char may be signed, in which case bytes from 0x80 up would be negative and count as
    // control characters. The cast keeps UTF-8 bytes out of the test.
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20;
    })) << name;
  }
}

// The replacement for write captures nothing, so it finds the signal to raise here.
int stopSignal = 0;

TEST(CliExtractAllTest, ASignalStopsTheRunWith130KeepingTheFinishedFiles) {
  for (const auto& [signal, unlimited] : std::vector<std::pair<int, bool>>{
           {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, true}, {SIGPIPE, false}}) {
    SCOPED_TRACE(::testing::Message() << signal << (unlimited ? " --unlimited" : ""));
    TempDir dir;
    const std::string file = dir.Write("pack.bin", testing::NestedAndOverlappingWaves());
    const std::string out = dir.Path("out");
    std::vector<std::string> args{"extract", "--all", file, out};
    if (unlimited) args.push_back("--unlimited");
    cli::Options options = cli::ParseOptions(args);
    // The signal arrives while find 2's body is written; the copy of find
    // 3 then stops before its body.
    stopSignal = signal;
    // Starting from the calls in force means that write alone is replaced and the others keep
    // working.
    sys::Calls calls = sys::Active();
    calls.write = [](int fd, const void* buffer, std::size_t count) -> ssize_t {
      // The 14 bytes are the body of find 2, which ties the test to the sizes in the fixture. The
      // handler has run by the time raise returns, and the real write still follows, so find 2 is
      // completed. The command must have its handler installed by then, or the signal would end
      // the test program.
      if (count == 14) std::raise(stopSignal);
      return ::write(fd, buffer, count);
    };
    std::ostringstream printed;
    std::ostringstream errors;
    {
      // The replacement is limited to this block, so the checks after it run with the ordinary
      // calls again.
      const sys::ScopedSysCalls faults(calls);
      EXPECT_EQ(cli::RunExtractAll(options, printed, errors), 130);
    }
    // Two files remain because a stop takes effect between pieces of work: find 2 was finished,
    // find 3 was begun and removed, and find 4 was never reached. The report on standard output
    // has to agree and name just those two.
    EXPECT_EQ(Listing(out), (std::vector<std::string>{"pack-0001-4.wav", "pack-0002-16.wav"}));
    EXPECT_EQ(SavedLines(printed.str()).size(), 2U);
    EXPECT_EQ(errors.str(), "tolvane-cli: stopped; 2 files saved, the one under way removed\n");
  }
}

}  // namespace
}  // namespace tolvane
