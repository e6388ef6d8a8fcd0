// tolvane-cli --formats: sounds of every format, each with its exact size,
// listed, saved byte for byte in its own format, and played.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "cli/json.h"
#include "samples/wave_builder.h"
#include "support/cli_run.h"
#include "support/field_bytes.h"
#include "support/module_bytes.h"
#include "support/run_program.h"
#include "support/sound_check.h"
#include "support/temp_dir.h"
#include "support/sf2_bytes.h"
#include "support/wad_bytes.h"

namespace tolvane {
namespace {

using testing::DecodedSamples;
using testing::DiskAudio;
using testing::Extent;
using testing::PlayedSound;
using testing::ReadAll;
using testing::RunCli;
using testing::ScanLines;
using testing::SoxTone;
using testing::TempDir;

struct Planted {
  std::string format;
  std::string extension;
  std::string path;  // the sound as its encoder wrote it
  std::int64_t offset = 0;
};

/// Sounds of several formats written by sox, at odd offsets among random
/// bytes in one archive, back to back at the end.
struct Archive {
  Archive() {
    sounds = {{"aiff", ".aiff", SoxTone(dir, "a.aiff", {}, 22050, 2)},
              {"au", ".au", SoxTone(dir, "b.au", {"-e", "mu-law"}, 8000, 1)},
              {"w64", ".w64", SoxTone(dir, "c.w64", {"-b", "16"}, 11025, 1)},
              {"wave", ".wav", SoxTone(dir, "d.wav", {"-b", "16"}, 16000, 2)},
              {"caf", ".caf", SoxTone(dir, "e.caf", {"-b", "16"}, 8000, 1)}};
    std::vector<std::uint8_t> bytes = samples::JunkBytes(1001, 1);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      sounds[i].offset = static_cast<std::int64_t>(bytes.size());
      const std::vector<std::uint8_t> sound = ReadAll(sounds[i].path);
      bytes.insert(bytes.end(), sound.begin(), sound.end());
      if (i + 2 < sounds.size()) {
        const auto junk = samples::JunkBytes(333 + i, static_cast<std::uint32_t>(i + 2));
        bytes.insert(bytes.end(), junk.begin(), junk.end());
      }
    }
    path = dir.Write("game.pak", bytes);
  }
  TempDir dir;
  std::vector<Planted> sounds;
  std::string path;
};

TEST(CliFormatsTest, EachSoundIsListedWithItsFormatAndExactSizeAndSavedByteForByte) {
  const Archive archive;
  const std::vector<cli::Json> lines = ScanLines({"--formats", "all", archive.path});
  ASSERT_EQ(lines.size(), archive.sounds.size() + 1);
  for (std::size_t i = 0; i < archive.sounds.size(); ++i) {
    const Planted& sound = archive.sounds[i];
    EXPECT_EQ(lines[i].at("offset"), sound.offset) << sound.format;
    EXPECT_EQ(lines[i].at("format"), sound.format);
    EXPECT_EQ(lines[i].at("size"), std::filesystem::file_size(sound.path)) << sound.format;
    EXPECT_EQ(lines[i].at("end"), "exact") << sound.format;
  }

  const std::string out = archive.dir.Path("out");
  const auto all = RunCli({"extract", "--formats", "all", "--all", archive.path, out});
  ASSERT_EQ(all.status, 0) << all.err;
  for (std::size_t i = 0; i < archive.sounds.size(); ++i) {
    const Planted& sound = archive.sounds[i];
    char name[64];
    std::snprintf(name, sizeof name, "/game-%04zu-%llx", i + 1,
                  static_cast<unsigned long long>(sound.offset));
    EXPECT_EQ(ReadAll(out + name + sound.extension), ReadAll(sound.path)) << sound.format;
  }
  // One find alone, chosen by its number among the formats asked for.
  const std::string dest = archive.dir.Path("one.w64");
  ASSERT_EQ(RunCli({"extract", "--formats", "aiff,w64", archive.path, "2", dest}).status, 0);
  EXPECT_EQ(ReadAll(dest), ReadAll(archive.sounds[2].path));
}

/// A Standard MIDI File of one track that plays a note, opened by the
/// events given (a name, or none).
std::vector<std::uint8_t> Smf(const std::vector<std::uint8_t>& opening) {
  using testing::B16;
  using testing::B32;
  using testing::Bytes;
  const std::vector<std::uint8_t> events = testing::Cat(
      {opening, {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
  return testing::Cat(
      {Bytes("MThd"), B32(6), B16(0), B16(1), B16(96), Bytes("MTrk"), B32(events.size()), events});
}

// A sound whose bytes name it is listed by that name (JSON lines and text)
// and saved under it, byte for byte; one unnamed beside it keeps its offset.
TEST(CliFormatsTest, ANamedSoundIsListedAndSavedUnderItsName) {
  using testing::Bytes;
  const TempDir dir;
  const std::vector<std::uint8_t> named =
      Smf(testing::Cat({{0x00, 0xFF, 0x03, 0x07}, Bytes("Level 1")}));
  const std::vector<std::uint8_t> unnamed = Smf({});
  const std::string path = dir.Write(
      "game.pak", testing::Cat({samples::JunkBytes(301, 5), named, samples::JunkBytes(77, 6),
                                unnamed, samples::JunkBytes(9, 7)}));
  const std::int64_t unnamedAt = 301 + static_cast<std::int64_t>(named.size()) + 77;

  const std::vector<cli::Json> lines = ScanLines({"--formats", "midi", path});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].at("offset"), 301);
  EXPECT_EQ(lines[0].at("size"), named.size());
  EXPECT_EQ(lines[0].value("name", ""), "Level 1");
  EXPECT_EQ(lines[1].at("offset"), unnamedAt);
  EXPECT_EQ(lines[1].at("size"), unnamed.size());
  EXPECT_FALSE(lines[1].contains("name")) << lines[1];

  const auto text = RunCli({"scan", "--formats", "midi", path});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\tmidi\t" + std::to_string(named.size()) + " bytes\tname Level 1\n"),
            std::string::npos)
      << text.out;

  const std::string out = dir.Path("out");
  const auto all = RunCli({"extract", "--formats", "midi", "--all", "--json", path, out});
  ASSERT_EQ(all.status, 0) << all.err;
  const cli::Json manifest = cli::Json::parse(all.out);
  EXPECT_EQ(manifest.at("finds").at(0).value("name", ""), "Level 1");
  EXPECT_EQ(ReadAll(out + "/game-0001-Level 1.mid"), named);
  char unnamedFile[64];
  std::snprintf(unnamedFile, sizeof unnamedFile, "/game-0002-%llx.mid",
                static_cast<unsigned long long>(unnamedAt));
  EXPECT_EQ(ReadAll(out + unnamedFile), unnamed);
}

/// A sound a deep search must find and save.
struct Expected {
  std::string name;
  std::int64_t at;  // where it starts in the bytes packed
  std::vector<std::uint8_t> bytes;
  std::string extension;
  /// What extract saves, when it is not bytes.
  std::vector<std::uint8_t> saved = {};
};

/// bytes at offset 301 among random bytes in a file of their own, as the one
/// member of a ZIP, and in a gzip stream of that file: each searched with
/// --formats all --deep finds exactly the sounds expected, in their order,
/// by name, and extract --all saves each byte for byte under its name.
void ExpectFoundAndSavedInEveryContainer(const std::vector<std::uint8_t>& bytes,
                                         const std::vector<Expected>& expected) {
  const TempDir dir;
  const std::string path =
      dir.Write("game.bin", testing::Cat({samples::JunkBytes(301, 8), bytes, samples::JunkBytes(9, 9)}));
  dir.Write("game.dat", bytes);
  const auto pack = testing::RunProgram(
      "/bin/sh", {"-c", "cd '" + dir.Path("") +
                            "' && zip -q game.zip game.dat && gzip -c game.bin > game.gz"});
  ASSERT_EQ(pack.status, 0) << pack.err;
  struct Container {
    std::string path;
    std::int64_t at;    // where bytes lie in the innermost bytes
    std::string codec;  // of the one layer around the finds, if any
  };
  for (const Container& container : {Container{path, 301, ""},
                                     Container{dir.Path("game.zip"), 0, "zip"},
                                     Container{dir.Path("game.gz"), 301, "gzip"}}) {
    SCOPED_TRACE(container.path);
    const std::vector<cli::Json> lines = ScanLines({"--formats", "all", "--deep", container.path});
    ASSERT_EQ(lines.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(lines[i].at("offset"), container.at + expected[i].at);
      EXPECT_EQ(lines[i].at("size"), expected[i].bytes.size());
      EXPECT_EQ(lines[i].value("name", ""), expected[i].name);
      if (!container.codec.empty()) {
        EXPECT_EQ(lines[i].at("layers").at(0).at("codec"), container.codec);
      }
    }
    const std::string out = dir.Path("out-" + container.codec);
    const auto all = RunCli({"extract", "--formats", "all", "--deep", "--all", container.path, out});
    ASSERT_EQ(all.status, 0) << all.err;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "/game-%04zu-", i + 1);
      EXPECT_EQ(ReadAll(out + number + expected[i].name + expected[i].extension),
                expected[i].saved.empty() ? expected[i].bytes : expected[i].saved)
          << expected[i].name;
    }
  }
}

// A Doom-engine WAD: its sound, score and MIDI lumps are found by their
// lumps' names, in the order of their offsets; a sound that only lies among
// a palette's bytes is none, as the directory says.
TEST(CliFormatsTest, AWadsLumpsAreFoundAndSavedByTheirNames) {
  using testing::Bytes;
  using testing::L16;
  using testing::L32;
  using testing::Run;
  const std::vector<std::uint8_t> sound = testing::Cat(
      {{3, 0}, L16(11025), L32(32 + 8), Run(16, 0x90), {0x90, 0xA0, 0xB0, 0xA0, 0x90, 0x70, 0x60, 0x70},
       Run(16, 0x70)});
  const std::vector<std::uint8_t> score = testing::Cat(
      {Bytes("MUS\x1A"), L16(7), L16(18), L16(1), L16(0), L16(1), L16(0), L16(30),
       {0x90, 0xBC, 0x7F, 0x46, 0x00, 0x3C, 0x60}});
  const std::vector<testing::Lump> lumps{{"PLAYPAL", testing::Cat({Run(33, 5), sound, Run(7, 5)})},
                                         {"DSPISTOL", sound},
                                         {"D_E1M1", score},
                                         {"S_START", {}},
                                         {"D_RUNNIN", Smf({})}};
  const auto at = [&](std::size_t i) { return static_cast<std::int64_t>(testing::WadLumpOffset(lumps, i)); };
  ExpectFoundAndSavedInEveryContainer(testing::Wad(lumps, "IWAD"),
                                      {{"DSPISTOL", at(1), sound, ".dmx"},
                                       {"D_E1M1", at(2), score, ".mus"},
                                       {"D_RUNNIN", at(4), Smf({}), ".mid"}});
}

// A ProTracker module, whose tag lies 1080 bytes into it, is found where its
// header starts, named by its title.
TEST(CliFormatsTest, AModuleIsFoundWhereItsHeaderStarts) {
  const std::vector<std::uint8_t> mod = testing::Mod();
  ExpectFoundAndSavedInEveryContainer(mod, {{"tolvane", 0, mod, ".mod"}});
}

/// The wave a bank's sample of points at rate, looping over [loopStart,
/// loopEnd), is saved as: RIFF WAVE, fmt (PCM, mono, 16-bit), smpl with
/// unity note 60 and the loop's first and last point, data.
std::vector<std::uint8_t> SampleWave(const std::vector<std::uint8_t>& points, std::uint32_t rate,
                                     std::uint32_t loopStart, std::uint32_t loopEnd) {
  using testing::Bytes;
  using testing::L16;
  using testing::L32;
  return testing::Cat({Bytes("RIFF"), L32(4 + 24 + 68 + 8 + points.size()), Bytes("WAVEfmt "),
                       L32(16), L16(1), L16(1), L32(rate), L32(2 * rate), L16(2), L16(16),
                       Bytes("smpl"), L32(60), L32(0), L32(0), L32(1'000'000'000 / rate), L32(60),
                       L32(0), L32(0), L32(0), L32(1), L32(0), L32(0), L32(0), L32(loopStart),
                       L32(loopEnd - 1), L32(0), L32(0), Bytes("data"), L32(points.size()),
                       points});
}

// A SoundFont bank is found whole, named by its INAM, and each of its
// samples where its points lie, named by its header; a sample is saved as
// a wave with its rate and loop, which libsndfile reads back as its points.
TEST(CliFormatsTest, ABanksSamplesAreFoundByNameAndSavedAsWaves) {
  std::vector<testing::Sf2Sample> samples;
  for (const auto& [name, count, rate] :
       {std::tuple{"Piano C4", 40, 44100u}, std::tuple{"Flute", 26, 22050u},
        std::tuple{"Snare", 64, 32000u}}) {
    std::vector<std::uint8_t> points;
    for (int i = 0; i < count; ++i) points = testing::Cat({points, testing::L16(1000 * i)});
    samples.push_back({name, points, rate});
  }
  const std::vector<std::uint8_t> bank = testing::Sf2(samples);
  std::vector<Expected> expected{{"Tolvane bank", 0, bank, ".sf2"}};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The fixture loops over each sample's second half.
    const auto points = static_cast<std::uint32_t>(samples[i].points.size() / 2);
    expected.push_back({samples[i].name, static_cast<std::int64_t>(testing::Sf2SampleOffset(samples, i)),
                        samples[i].points, ".wav",
                        SampleWave(samples[i].points, samples[i].rate, points / 2, points)});
  }
  ExpectFoundAndSavedInEveryContainer(bank, expected);

  const TempDir dir;
  const std::string path = dir.Write("flute.wav", expected[2].saved);
  const std::vector<float> decoded = DecodedSamples(path);
  ASSERT_EQ(decoded.size(), samples[1].points.size() / 2);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    EXPECT_FLOAT_EQ(decoded[i], 1000.0f * static_cast<float>(i) / 32768.0f) << i;
  }
}

TEST(CliFormatsTest, WaveAloneIsTheClassicSearchAndAnUnknownNameIsWrongUsage) {
  const Archive archive;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", "--json"}, std::vector<std::string>{"scan"}}) {
    std::vector<std::string> wave = args;
    wave.insert(wave.begin() + 1, {"--formats", "wave"});
    wave.push_back(archive.path);
    std::vector<std::string> classic = args;
    classic.push_back(archive.path);
    EXPECT_EQ(RunCli(wave).out, RunCli(classic).out);
  }
  const auto unknown = RunCli({"scan", "--formats", "ogg,wma", archive.path});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("--formats: unknown format 'wma'"), std::string::npos) << unknown.err;
}

TEST(CliFormatsTest, DetailsSayWhatTheDecoderMakesOfEachSound) {
  const Archive archive;
  // The last sound cut off: it claims more than the file holds.
  std::vector<std::uint8_t> bytes = ReadAll(archive.path);
  bytes.resize(bytes.size() - 100);
  const std::string cut = archive.dir.Write("cut.pak", bytes);
  const std::vector<cli::Json> lines = ScanLines({"--formats", "all", "--details", cut});
  ASSERT_EQ(lines.size(), archive.sounds.size() + 1);
  for (std::size_t i = 0; i + 1 < archive.sounds.size(); ++i) {
    EXPECT_EQ(lines[i].at("verdict"), "ok") << lines[i];
    EXPECT_EQ(lines[i].at("channels"), i == 0 || i == 3 ? 2 : 1) << lines[i];
  }
  EXPECT_EQ(lines[archive.sounds.size() - 1].at("verdict"), "truncated");
  EXPECT_EQ(RunCli({"scan", "--unlimited", "--details", cut}).status, 2)
      << "the classic search says what a find is through the table";
}

TEST(CliFormatsTest, AsWavSavesEachSoundDecodedIntoAPlainWave) {
  const Archive archive;
  const std::string out = archive.dir.Path("decoded");
  const auto all = RunCli({"extract", "--formats", "all", "--as-wav", "--all", archive.path, out});
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> names = testing::Listing(out);
  ASSERT_EQ(names.size(), archive.sounds.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(names[i].ends_with(".wav")) << names[i];
    const std::string wave = out + "/" + names[i];
    EXPECT_EQ(DecodedSamples(wave), DecodedSamples(archive.sounds[i].path)) << names[i];
    EXPECT_TRUE(testing::SoxReadsQuietly(wave));
  }
  // A find the decoder cannot read fails alone, leaving no file.
  const std::string broken =
      archive.dir.Write("broken.bin", samples::RiffChunk("WAVE", samples::JunkBytes(64, 9)));
  const auto refused = RunCli({"extract", "--as-wav", broken, "1", archive.dir.Path("x.wav")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Nicht dekodierbar"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(archive.dir.Path("x.wav")));
}

TEST(CliFormatsTest, PlayPlaysAFindOfAnotherFormat) {
  const Archive archive;
  DiskAudio disk(archive.dir.Path("played.raw"));
  const auto result = RunCli({"play", "--formats", "aiff", archive.path, "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(PlayedSound(disk.Played(), DecodedSamples(archive.sounds[0].path), Extent::Whole));
}

}  // namespace
}  // namespace tolvane
