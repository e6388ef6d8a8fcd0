// scan and extract --unlimited end to end, and the notes that point the
// table's users to them.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "cli/json.h"
#include "cli/run_command_line.h"
#include "save/save_finds.h"
#include "support/cli_run.h"
#include "support/run_program.h"
#include "support/scan_schema.h"
#include "support/signal_at_call.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::JsonLines;
using testing::Le32;
using testing::ReadAll;
using testing::RunCli;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

// The 64-bit operand matters: shifting a plain int by 31 or 32 would not fit its type. 2^31 is the
// first value a signed 32-bit offset cannot hold, 2^32 the first an unsigned one cannot.
constexpr std::int64_t k2GiB = std::int64_t{1} << 31;
constexpr std::int64_t k4GiB = std::int64_t{1} << 32;

// Twelve bytes whose length field claims 36 (0x24) bytes of body that are not there. Enough to be
// found by a scan, but not a complete chunk.
Data Header() { return Bytes("RIFF\x24\0\0\0WAVE"); }

/// count headers back to back: count finds for the original search.
std::string ManyHeaders(const TempDir& dir, int count) {
  Data bytes;
  for (int i = 0; i < count; ++i) {
    // Each header claims a 36-byte body, yet the next one follows after 12 bytes. The original
    // search lists every one of them; a search that skips bodies by their length, as the alternate
    // one does, would pass over some.
    const Data header = Header();
    bytes.insert(bytes.end(), header.begin(), header.end());
  }
  // The name is fixed, so a second call with the same dir replaces the file of the first, and a
  // path kept from the earlier call then leads to the new contents.
  return dir.Write("many.bin", bytes);
}

TEST(CliUnlimitedTest, FindsPastTwoAndFourGiBAreListedAndExtractedAtTheirOffsets) {
  TempDir dir;
  // The places lie around the two limits: the first header ends on the last byte before 2 GiB, the
  // second starts just past it, the third has six bytes on each side of 4 GiB, and the fourth lies
  // wholly beyond.
  const std::vector<std::int64_t> planted{k2GiB - 12, k2GiB + 1, k4GiB - 6, k4GiB + 100};
  std::vector<TempDir::Piece> pieces;
  for (const std::int64_t offset : planted) pieces.push_back({offset, Header()});
  // The one complete chunk: the length 6 covers "WAVEok", so with the 8 bytes of tag and length an
  // extraction must give exactly 14 bytes.
  const Data last = Cat({Bytes("RIFF"), Le32(6), Bytes("WAVEok")});
  pieces.push_back({k4GiB + 200, last});
  const std::string file = dir.WriteSparse("disk.img", k4GiB + 4096, pieces);

  const auto result = RunCli({"scan", "--unlimited", "--jsonl", file});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(testing::MatchesScanLinesSchema(result.out));
  const auto lines = JsonLines(result.out);
  // Five finds and the closing summary line. It is an ASSERT because the indexing below needs all
  // six.
  ASSERT_EQ(lines.size(), 6U) << result.out;
  for (std::size_t i = 0; i < planted.size(); ++i) {
    EXPECT_EQ(lines[i], (cli::Json{{"number", i + 1}, {"offset", planted[i]}}));
  }
  EXPECT_EQ(lines[4].at("offset"), k4GiB + 200);
  EXPECT_EQ(lines[5], (cli::Json{{"file", file},
                                 {"method", "original"},
                                 {"count", 5},
                                 {"error", nullptr},
                                 {"stopped", false}}));

  const std::string dest = dir.Path("last.wav");
  // NUMBER is the 1-based number that the scan gave, so 5 is the find at 4 GiB + 200: 4294967296 +
  // 200 = 4294967496 in the message below.
  const auto extracted = RunCli({"extract", "--unlimited", file, "5", dest});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "find 5 at offset 4294967496 -> " + dest + " (14 bytes)\n");
  EXPECT_EQ(ReadAll(dest), last);
  // A number past the last find counts as wrong usage, status 2, and not as a failed read, status
  // 1.
  const auto beyond = RunCli({"extract", "--unlimited", file, "6", dir.Path("none.wav")});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.err.find("NUMBER must be between 1 and 5"), std::string::npos) << beyond.err;
}

TEST(CliUnlimitedTest, TheAlternateMethodReadsLengthsAsUnsignedAndExtractsBigChunks) {
  TempDir dir;
  // A chunk whose length, 2 GiB + 16, is negative when read as signed: its
  // body holds a tag that must be skipped, and the chunk after it is found.
  const std::uint32_t length = 0x80000010;
  // The first chunk's body starts at 4 + 8 = 12 and runs for 2147483664 bytes, so the next chunk
  // starts at 2147483676, the offset expected below. The tag at 1000 lies inside that body. The
  // cast keeps the bit pattern and only suits the signed parameter of Le32.
  const std::string file =
      dir.WriteSparse("pack.bin", k2GiB + 4096,
                      {{4, Cat({Bytes("RIFF"), Le32(static_cast<std::int32_t>(length))})},
                       {1000, Bytes("RIFF")},
                       {12 + std::int64_t{length}, Cat({Bytes("RIFF"), Le32(0)})}});
  const auto result = RunCli({"scan", "--unlimited", "--method", "alternate", file});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "  1\toffset 4\n  2\toffset 2147483676\n" + file +
                            ": 2 finds (alternate search, unlimited)\n");
  const std::string dest = dir.Path("second.wav");
  const auto extracted = RunCli({"extract", "--unlimited", "--method=alternate", file, "2", dest});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(ReadAll(dest), Cat({Bytes("RIFF"), Le32(0)}));
  // A length of 2 GiB or more is no negative length but more than this file holds.
  const std::string small = dir.Write("small.bin", Cat({Bytes("RIFF"), Le32(-8), Bytes("abc")}));
  // The bytes of -8 read as unsigned are 4294967288, while the file has 11 bytes in all. The
  // number is valid, so this fails while copying, with status 1.
  const auto tooLong =
      RunCli({"extract", "--unlimited", "--method=alternate", small, "1", dir.Path("first.wav")});
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_TRUE(tooLong.err.starts_with("tolvane-cli: Lesen nach Dateiende")) << tooLong.err;
  // A failed copy must not leave a partial destination behind.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("first.wav")));
}

TEST(CliUnlimitedTest, SeventyThousandFindsAreAllListedWhereTheTableOverflows) {
  TempDir dir;
  const std::string file = ManyHeaders(dir, 70000);
  const auto result = RunCli({"scan", "--unlimited", file});
  EXPECT_EQ(result.status, 0) << result.err;
  std::ostringstream expected;
  // Headers are 12 bytes long and back to back, so find i + 1 lies at 12 * i.
  for (std::int64_t i = 0; i < 70000; ++i)
    expected << "  " << i + 1 << "\toffset " << 12 * i << "\n";
  expected << file << ": 70000 finds (original search, unlimited)\n";
  EXPECT_EQ(result.out, expected.str());

  // The same file without --unlimited: 70000 finds are more than the 65535 the table's count
  // allows, so the scan fails outright instead of cutting its list.
  const auto table = RunCli({"scan", file});
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(table.err,
            "tolvane-cli: Integer-Überlauf.\n"
            "tolvane-cli: " +
                file +
                " holds more than 65 535 finds\n"
                "tolvane-cli: note: --unlimited searches without the table's limits\n");
}

TEST(CliUnlimitedTest, TheTableScanSaysWhenItCutTheListOrRefusedTheFile) {
  TempDir dir;
  // Between 1000 and 65535 finds the table scan succeeds but keeps only the first 1000. The note
  // goes to the error stream, so the JSON on standard output still parses.
  const auto cut = RunCli({"scan", "--json", ManyHeaders(dir, 1500)});
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cli::Json::parse(cut.out).at("count"), 1000);
  EXPECT_EQ(cut.err,
            "tolvane-cli: note: the table holds the first 1000 of 1500 finds; "
            "--unlimited lists every one\n");
  // Find 1001 exists in the file but not in the table, so it is refused as wrong usage, and the
  // message gives both counts.
  const auto beyond = RunCli({"extract", ManyHeaders(dir, 1500), "1001", dir.Path("x.wav")});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.err.find("between 1 and 1000 (the finds in " + dir.Path("many.bin") +
                            "), got 1001; extract --unlimited reaches all 1500 finds\n"),
            std::string::npos)
      << beyond.err;
  // Exactly 1000 finds is the edge: the table is full, nothing is lost, and no note may appear.
  EXPECT_EQ(RunCli({"scan", ManyHeaders(dir, 1000)}).err, "") << "nothing was cut";

  // Exactly 2^31 bytes, one more than the largest signed 32-bit value.
  const std::string big = dir.WriteSparse("big.img", k2GiB, {{0, Header()}});
  for (const auto& args : {std::vector<std::string>{"scan", big},
                           std::vector<std::string>{"extract", big, "1", dir.Path("x.wav")}}) {
    const auto refused = RunCli(args);
    EXPECT_EQ(refused.status, 1) << args[0];
    // Only the end is compared: the note must be the last thing said, whatever error comes before
    // it.
    EXPECT_TRUE(refused.err.ends_with(
        "tolvane-cli: note: --unlimited searches without the table's limits\n"))
        << refused.err;
  }
}

TEST(CliUnlimitedTest, OptionsThatNeedTheTableOrTheStreamAreRefused) {
  // "f" stands for no real file. A file that cannot be opened gives status 1, so the status 2
  // expected here shows that the options themselves were refused.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"scan", "--unlimited", "--json", "f"},
           {"scan", "--unlimited", "--details", "f"},
           {"scan", "--jsonl", "f"},
           {"extract", "--jsonl", "--unlimited", "f", "1", "d"},
           {"play", "--unlimited", "f", "1"},
       }) {
    const auto result = RunCli(args);
    EXPECT_EQ(result.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(result.out, "");
  }
  const auto help = RunCli({"--help"});
  EXPECT_NE(help.out.find("--unlimited"), std::string::npos);
  EXPECT_NE(help.out.find("unsigned 32-bit"), std::string::npos);
}

TEST(CliUnlimitedTest, AllAndNumbersSaveFindsPastTheTablesThousand) {
  TempDir dir;
  // 1100 complete 14-byte chunks back to back, each with its own two bytes.
  constexpr int kFinds = 1100;
  constexpr std::int64_t kSize = 14;
  Data bytes;
  for (int i = 0; i < kFinds; ++i) {
    // The last two bytes hold i, low byte first, so that no two chunks are equal: i = 1099
    // (0x044B) gives 0x4B, 0x04. A copy taken from the wrong offset therefore cannot pass.
    const Data chunk = Cat({Bytes("RIFF"), Le32(6), Bytes("WAVE"),
                            Data{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}});
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  const std::string file = dir.Write("tiny.pak", bytes);
  // Numbers count from 1: find 1050 starts at 1049 * 14 = 14686.
  const auto chunkOf = [&](std::int64_t number) {
    const auto at = bytes.begin() + (number - 1) * kSize;
    return Data(at, at + kSize);
  };

  // The lengths are true and no chunk lies inside another, so both methods must list the same
  // finds.
  for (const std::string method : {"original", "alternate"}) {
    SCOPED_TRACE(method);
    const std::string all = dir.Path("all-" + method);
    const auto saved =
        RunCli({"extract", "--unlimited", "--all", "--json", "--method", method, file, all});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(testing::MatchesExtractAllSchema(saved.out));
    const cli::Json manifest = cli::Json::parse(saved.out);
    EXPECT_EQ(manifest.at("count"), kFinds);
    // Checked before the loop, which indexes this array up to kFinds - 1.
    ASSERT_EQ(manifest.at("finds").size(), std::size_t{kFinds});
    for (std::int64_t number = 1; number <= kFinds; ++number) {
      const cli::Json& find = manifest.at("finds")[number - 1];
      const std::int64_t offset = (number - 1) * kSize;
      const std::string path = all + "/" + FindFileName(file, number, offset);
      ASSERT_EQ(find, (cli::Json{{"number", number},
                                 {"offset", offset},
                                 {"path", path},
                                 {"size", kSize},
                                 {"error", nullptr}}));
      ASSERT_EQ(ReadAll(path), chunkOf(number)) << number;
    }
    // The first and last finds, and the two on either side of the table's limit of 1000.
    for (const int number : {1, 1000, 1001, 1100}) {
      const std::string single = dir.Path("single.wav");
      // Each round starts without a destination, so what is read back is what this round wrote.
      std::filesystem::remove(single);
      const auto one = RunCli(
          {"extract", "--unlimited", "--method", method, file, std::to_string(number), single});
      ASSERT_EQ(one.status, 0) << one.err;
      EXPECT_EQ(ReadAll(single),
                ReadAll(all + "/" + FindFileName(file, number, (number - 1) * kSize)))
          << number;
    }
  }

  const std::string some = dir.Path("some");
  const auto picked = RunCli({"extract", "--numbers", "1050,1099", "--unlimited", file, some});
  EXPECT_EQ(picked.status, 0) << picked.err;
  const std::string first = FindFileName(file, 1050, 1049 * kSize);
  const std::string second = FindFileName(file, 1099, 1098 * kSize);
  EXPECT_EQ(picked.out, "find 1050 at offset 14686 -> " + some + "/" + first +
                            " (14 bytes)\nfind 1099 at offset 15372 -> " + some + "/" + second +
                            " (14 bytes)\n");
  // The whole directory is compared, so a file saved for a number not asked for fails the test.
  EXPECT_EQ(testing::Listing(some), (std::vector<std::string>{first, second}));
  EXPECT_EQ(ReadAll(some + "/" + second), chunkOf(1099));

  // Past the last find, or past the table's thousand without --unlimited:
  // wrong usage, and nothing is made.
  const std::string none = dir.Path("none");
  // The range 1099-1101 begins with two finds that exist; one missing number refuses the whole
  // request, before even the directory is made.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"extract", "--unlimited", "--numbers", "1099-1101", file, none},
           {"extract", "--numbers", "1050", file, none},
       }) {
    const auto refused = RunCli(args);
    EXPECT_EQ(refused.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(std::filesystem::exists(none));
  }
  EXPECT_NE(RunCli({"extract", "--unlimited", "--numbers", "1101", file, none})
                .err.find("has 1100 finds, find 1101 does not exist"),
            std::string::npos);
}

TEST(CliUnlimitedTest, ASignalEndsTheStreamWithItsSummary) {
  TempDir dir;
  // A chunk at 0, found in the first block, and another 16 MiB on, which
  // the walk reaches only when nothing stops it.
  const std::string file = dir.Write(
      "far.bin", Cat({Bytes("RIFF"), Le32(0), Data(16 << 20, 'x'), Bytes("RIFF"), Le32(0)}));
  const std::vector<std::string> args{"scan", "--unlimited", "--jsonl", "--method=alternate", file};
  std::ostringstream out;
  std::ostringstream err;
  {
    // The signal comes at the second read, when the first block with the chunk at 0 has been read.
    // The enclosing block ends the hook's life before the unstopped run below. Status 130 is the
    // shell's convention of 128 plus SIGINT's 2.
    const testing::SignalAtCall at(testing::SignalAtCall::Call::Read, 2, SIGINT);
    EXPECT_EQ(cli::RunCommandLine(args, out, err), 130) << err.str();
    // Without this check, a run that made fewer reads would never have been signalled.
    ASSERT_TRUE(at.Raised());
  }
  EXPECT_EQ(out.str(), "{\"number\": 1, \"offset\": 0}\n{\"file\": \"" + file +
                           "\", \"method\": \"alternate\", \"count\": 1, \"error\": null, "
                           "\"stopped\": true}\n");
  EXPECT_EQ(err.str(), "tolvane-cli: stopped; the finds so far are listed\n");
  EXPECT_TRUE(testing::MatchesScanLinesSchema(out.str()));
  // The same arguments without a signal reach the second chunk, which shows that the count of 1
  // above came from the stop and not from the file.
  const auto unstopped = JsonLines(RunCli(args).out);
  ASSERT_FALSE(unstopped.empty());
  EXPECT_EQ(unstopped.back().at("count"), 2) << "no signal, no stop";
}

TEST(CliUnlimitedTest, AFailureEndsTheStreamWithTheErrorInItsSummary) {
  TempDir dir;
  const auto missing = RunCli({"scan", "--unlimited", "--jsonl", dir.Path("missing")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(testing::MatchesScanLinesSchema(missing.out));
  // Nothing was found, so the first line is already the summary, and it carries the error.
  EXPECT_EQ(JsonLines(missing.out).at(0).at("error").at("kind"), "io");
  // The alternate walk meets a length field cut off by the end.
  const std::string cut =
      dir.Write("cut.bin", Cat({Bytes("RIFF"), Le32(2), Bytes("ab"), Bytes("RIFF\1")}));
  // The first chunk takes 8 + 2 = 10 bytes. The second tag at 10 is followed by one of its four
  // length bytes; it is still listed, and the summary after it carries the error.
  const auto result = RunCli({"scan", "--unlimited", "--jsonl", "--method=alternate", cut});
  EXPECT_EQ(result.status, 1);
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), 3U) << result.out;
  EXPECT_EQ(lines[1].at("offset"), 10);
  EXPECT_EQ(lines[2].at("error").at("code"), 100);
  // Writes to /dev/full fail for want of space. The redirection needs a shell and the real
  // program; the program and file paths are passed as $0 and $1, so they need no quoting inside
  // the command text.
  const auto full = testing::RunProgram(
      "/bin/sh", {"-c", "\"$0\" scan --unlimited \"$1\" >/dev/full", TOLVANE_CLI, cut});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write to standard output"), std::string::npos) << full.err;
}

}  // namespace
}  // namespace tolvane
