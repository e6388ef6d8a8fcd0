// The CLI end to end: the real binary, its output, its exit status.
#include <csignal>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "console_observer.h"
#include "scan/errors.h"
#include "scan/search.h"
#include "support/reference_model.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Le32;
using testing::ReadAll;
using testing::TempDir;

testing::ProgramResult RunCli(const std::vector<std::string>& args) {
  return testing::RunProgram(TOLVANE_CLI, args);
}

/// The JSON "error" member for a model outcome.
std::string ErrorJson(const model::Outcome& outcome) {
  if (outcome.ioError) {
    return "{\"kind\": \"io\", \"code\": " + std::to_string(*outcome.ioError) + ", \"text\": \"" +
           MessageText(IoError(*outcome.ioError).what()) + "\"}";
  }
  if (outcome.overflow) return "{\"kind\": \"overflow\", \"code\": null, \"text\": \"Integer-Überlauf.\"}";
  return "null";
}

/// The JSON the CLI must print for a model outcome.
std::string ExpectedJson(const std::string& file, const char* method, const model::Outcome& outcome) {
  std::ostringstream json;
  json << "{\"file\": \"" << file << "\", \"method\": \"" << method
       << "\", \"count\": " << outcome.waveCount << ", \"finds\": [";
  for (std::size_t i = 0; i < outcome.finds.size() && i < 1000; ++i) {
    json << (i ? ", " : "") << "{\"number\": " << i + 1 << ", \"offset\": " << outcome.finds[i] << "}";
  }
  json << "], \"error\": " << ErrorJson(outcome) << "}\n";
  return json.str();
}

TEST(CliTest, ScanJsonAgreesWithTheModelOnTheDemoAndOnRealFiles) {
  std::vector<std::string> files{TOLVANE_DEMO, TOLVANE_CLI};
  for (const char* real : {"/bin/ls", "/usr/bin/cmake", "/usr/lib/x86_64-linux-gnu/libc.so.6"}) {
    if (std::filesystem::exists(real)) files.emplace_back(real);
  }
  for (const auto& file : files) {
    const auto bytes = ReadAll(file);
    for (const char* method : {"original", "alternate"}) {
      const auto expected = std::string(method) == "original" ? model::Original(bytes) : model::Alternate(bytes);
      const auto result = RunCli({"scan", "--method", method, "--json", file});
      const bool failed = expected.ioError || expected.overflow;
      EXPECT_EQ(result.status, failed ? 1 : 0) << file << " " << method;
      EXPECT_EQ(result.out, ExpectedJson(file, method, expected));
    }
  }
}

TEST(CliTest, TheDemoArchiveHoldsItsTonesTheNestedWaveAndTheOtherChunk) {
  const auto original = RunCli({"scan", "--json", TOLVANE_DEMO});
  EXPECT_NE(original.out.find("\"count\": 5"), std::string::npos) << original.out;  // 4 tones + nested
  const auto alternate = RunCli({"scan", "--json", "--method=alternate", TOLVANE_DEMO});
  EXPECT_NE(alternate.out.find("\"count\": 5"), std::string::npos) << alternate.out;  // + AVI, - nested
}

TEST(CliTest, ScanTextListsNumbersAndOffsets) {
  TempDir dir;
  const std::string file = dir.Write("two.bin", Bytes("xxRIFF\0\0\0\0WAVERIFF\0\0\0\0WAVE"));
  const auto result = RunCli({"scan", file});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, file + ": 2 finds (original search)\n  1\toffset 2\n  2\toffset 14\n");
  EXPECT_EQ(result.err, "");
}

TEST(CliTest, AFailedSearchPrintsItsFindsAndTheErrorAndExitsWith1) {
  TempDir dir;
  const std::string file = dir.Write("cut.bin", Cat({Bytes("RIFF"), Le32(0), Bytes("RIFF\1")}));
  const auto cut = RunCli({"scan", "--method", "alternate", "--json", file});
  EXPECT_EQ(cut.status, 1);
  model::Outcome twoFinds;
  twoFinds.waveCount = 2;
  twoFinds.finds = {0, 8};
  twoFinds.ioError = 100;
  EXPECT_EQ(cut.out, ExpectedJson(file, "alternate", twoFinds));
  EXPECT_NE(cut.out.find("\"text\": \"Lesen nach Dateiende (EOF)\"}"), std::string::npos);
  EXPECT_EQ(cut.err, "tolvane-cli: Lesen nach Dateiende (EOF)\n");

  const std::string missing = dir.Path("missing.bin");
  const auto gone = RunCli({"scan", "--json", missing});
  EXPECT_EQ(gone.status, 1);
  model::Outcome notFound;
  notFound.ioError = 2;
  EXPECT_EQ(gone.out, ExpectedJson(missing, "original", notFound));
  EXPECT_NE(gone.out.find("\"text\": \"Datei nicht gefunden.\"}"), std::string::npos);
  EXPECT_EQ(gone.err, "tolvane-cli: Datei nicht gefunden.\n");
}

TEST(CliTest, WrongUsageExitsWith2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"scan"},
      {"scan", "a", "b"},
      {"scan", "--method", "fast", "a"},
      {"scan", "--method"},
      {"scan", "--verbose", "a"},
      {"extract", "--json", "a", "1", "b"},
      {"extract", "a", "one", "b"},
      {"frobnicate", "a"},
  };
  for (const auto& args : cases) {
    const auto result = RunCli(args);
    EXPECT_EQ(result.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(result.err.find("usage:"), std::string::npos);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(RunCli({"--help"}).status, 0);
  EXPECT_EQ(RunCli({"--version"}).out, "tolvane-cli 0.11\n");
}

TEST(CliTest, ExtractCopiesTheChosenFind) {
  TempDir dir;
  const auto first = Cat({Bytes("RIFF"), Le32(4), Bytes("WAVE")});
  const auto second = Cat({Bytes("RIFF"), Le32(5), Bytes("WAVEx")});
  const std::string file = dir.Write("pack.bin", Cat({Bytes("junk"), first, second, Bytes("tail")}));
  const std::string dest = dir.Path("second.wav");
  const auto result = RunCli({"extract", file, "2", dest});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadAll(dest), second);
  EXPECT_EQ(result.out, "find 2 at offset 16 -> " + dest + " (13 bytes)\n");

  for (const char* number : {"0", "3"}) {
    const auto outside = RunCli({"extract", file, number, dir.Path("x.wav")});
    EXPECT_EQ(outside.status, 2);
    EXPECT_NE(outside.err.find("NUMBER must be between 1 and 2"), std::string::npos) << outside.err;
  }
  const auto full = RunCli({"extract", "--method", "alternate", file, "1", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "tolvane-cli: Kapazität der Diskette/Festplatte erschöpft.\n");
  const auto self = RunCli({"extract", file, "1", file});
  EXPECT_EQ(self.status, 1);
  EXPECT_EQ(ReadAll(file).size(), 33U);
}

TEST(CliTest, InterruptDuringASearchBecomesTheStopRequest) {
  TempDir dir;
  // Chunks of length -8 are found again and again: without a stop this
  // search would end only with an overflow.
  const std::string file = dir.Write("loop.bin", Cat({Bytes("RIFF"), Le32(0), Bytes("RIFF"), Le32(-8)}));
  ScanState state;
  cli::InterruptAsStop interrupt;
  cli::ConsoleObserver observer(state);
  ASSERT_EQ(std::raise(SIGINT), 0);  // handled: the process goes on
  SearchAlternate(state, file, observer);
  EXPECT_TRUE(state.StopRequested);
  EXPECT_LT(state.Waves.WaveCount(), 3);
}

}  // namespace
}  // namespace tolvane
