// extract --repair: what the user sees of a repair, through the real binary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/sound_check.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Le16;
using testing::Le32;
using testing::ReadAll;
using testing::RunCli;
using testing::SoxReadsQuietly;
using testing::TempDir;
using Data = std::vector<std::uint8_t>;

/// A 16-bit stereo wave of 100 frames with its lengths as given.
Data Wave(std::int32_t riffLength, std::int32_t dataLength) {
  // 400 bytes are 100 frames of 2 channels with 2 bytes each.
  Data tone(400);
  // 37 is odd, so any 256 bytes in a row all differ, and a copy shifted by a few bytes compares
  // unequal.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::uint8_t>(i * 37 + 1);
  const Data fmt = Cat({Le16(1), Le16(2), Le32(44100), Le32(44100 * 4), Le16(4), Le16(16)});
  // Headers and samples make 444 bytes, so an intact wave has the lengths 436 (all but the first 8
  // bytes) and 400.
  return Cat({Bytes("RIFF"), Le32(riffLength), Bytes("WAVEfmt "), Le32(16), fmt, Bytes("data"),
              Le32(dataLength), tone});
}

TEST(CliRepairTest, ExtractRepairSaysTheSizesBeforeAndAfter) {
  TempDir dir;
  // A stream that was never finished: both lengths 0.
  const std::string file = dir.Write("pack.bin", Cat({Bytes("lead\1"), Wave(0, 0)}));
  for (const std::vector<std::string>& search :
       {std::vector<std::string>{}, std::vector<std::string>{"--unlimited"}}) {
    SCOPED_TRACE(search.empty() ? "table" : "unlimited");
    // Both passes write to the same path, so the second also extracts over a file that is already
    // there.
    const std::string dest = dir.Path("out.wav");
    std::vector<std::string> args{"extract", "--repair"};
    args.insert(args.end(), search.begin(), search.end());
    args.insert(args.end(), {file, "1", dest});
    const auto result = RunCli(args);
    ASSERT_EQ(result.status, 0) << result.err;
    // The size is the RIFF length plus the 8 bytes before its contents: 0 + 8 before, 436 + 8
    // after.
    EXPECT_EQ(result.out, "find 1 at offset 5 -> " + dest +
                              " (444 bytes)\n"
                              "  repaired: size 8 -> 444 bytes, data 0 -> 400 bytes\n");
    EXPECT_EQ(ReadAll(dest), Wave(436, 400));
    EXPECT_TRUE(SoxReadsQuietly(dest));
  }
  // On Linux every write to /dev/full fails for want of space. Standard output must then stay
  // empty, or it would report a find that was not saved.
  const auto full = RunCli({"extract", "--repair", file, "1", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.err,
            "tolvane-cli: Kapazität der Diskette/Festplatte erschöpft.\n"
            "tolvane-cli: /dev/full: no space left on the device\n");
}

TEST(CliRepairTest, AllRepairedListsEachRepairInTheManifestAndText) {
  TempDir dir;
  const Data sound = Wave(436, 400);
  // Both lengths are right here (8 + 16 = 24 bytes in all); what cannot be repaired is the lack of
  // a fmt chunk.
  const Data noFmt = Cat({Bytes("RIFF"), Le32(16), Bytes("WAVEdata"), Le32(4), Bytes("abcd")});
  // The damaged wave comes last: its data runs to the end of the file.
  const std::string file =
      dir.Write("pack.bin", Cat({Bytes("lead\1"), sound, noFmt, Wave(-1, -1)}));
  const std::string out = dir.Path("out");
  const auto json = RunCli({"extract", "--repair", "--all", "--json", file, out});
  // One find that cannot be repaired makes the status 1, although the other two are saved.
  EXPECT_EQ(json.status, 1) << json.err;
  const auto manifest = nlohmann::json::parse(json.out);
  const auto& finds = manifest.at("finds");
  ASSERT_EQ(finds.size(), 3U);
  EXPECT_EQ(finds[0]["repair"], nlohmann::json::parse(R"({"repaired": false, "size_before": 444,
      "size_after": 444, "data_before": 400, "data_after": 400})"));
  EXPECT_EQ(finds[1]["repair"], nullptr);
  EXPECT_EQ(finds[1]["error"]["kind"], "unrepairable");
  // The length -1 reads as the unsigned 4294967295, and the size adds 8 to it.
  EXPECT_EQ(finds[2]["repair"], nlohmann::json::parse(R"({"repaired": true,
      "size_before": 4294967303, "size_after": 444, "data_before": 4294967295,
      "data_after": 400})"));
  EXPECT_EQ(finds[2]["size"], 444);
  EXPECT_EQ(ReadAll(finds[0]["path"]), sound);
  // With its lengths set to 436 and 400 the damaged wave equals the intact one byte for byte.
  EXPECT_EQ(ReadAll(finds[2]["path"]), sound);
  EXPECT_FALSE(std::filesystem::exists(finds[1]["path"].get<std::string>()));

  // The first run left its files in the same directory, hence --force.
  const auto text = RunCli({"extract", "--repair", "--all", "--force", file, out});
  EXPECT_EQ(text.status, 1);
  // Find 2 has no line here but keeps its number, so the next is find 3. That one starts at 5 +
  // 444 + 24 = 473, which its file name gives in hexadecimal as 1d9.
  EXPECT_EQ(text.out, "find 1 at offset 5 -> " + out +
                          "/pack-0001-5.wav (444 bytes)\n"
                          "  nothing to repair: saved as it is\n"
                          "find 3 at offset 473 -> " +
                          out +
                          "/pack-0003-1d9.wav (444 bytes)\n"
                          "  repaired: size 4294967303 -> 444 bytes, data 4294967295 -> 400 "
                          "bytes\n");
  EXPECT_NE(text.err.find("Nicht reparierbar: kein Formatchunk vor den Daten."), std::string::npos)
      << text.err;
}

}  // namespace
}  // namespace tolvane
