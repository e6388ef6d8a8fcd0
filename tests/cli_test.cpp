// The CLI end to end: the real binary, its output, its exit status.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/errors.h"
#include "cli/command_line.h"
#include "cli/console_observer.h"
#include "cli/interrupt_as_stop.h"
#include "cli/json.h"
#include "engine/search.h"
#include "samples/wave_builder.h"
#include "support/cli_run.h"
#include "support/reference_model.h"
#include "support/run_program.h"
#include "support/sound_check.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::DecodedSamples;
using testing::DiskAudio;
using testing::Extent;
using testing::Le32;
using testing::PlayedSound;
using testing::ReadAll;
using testing::RunCli;
using testing::SoxTone;
using testing::TempDir;

/// The JSON "error" member for a model outcome.
cli::Json ErrorJson(const model::Outcome& outcome) {
  // An I/O error goes before an overflow if an outcome has both. The literal texts for codes 2 and
  // 100 are checked in AFailedSearchPrintsItsFindsAndTheErrorAndExitsWith1, since here the text
  // comes from the program's own IoError.
  if (outcome.ioError) {
    return {{"kind", "io"},
            {"code", *outcome.ioError},
            {"text", MessageText(IoError(*outcome.ioError).what())}};
  }
  // An overflow has no error code, so the member is there but null.
  if (outcome.overflow)
    return {{"kind", "overflow"}, {"code", nullptr}, {"text", "Integer-Überlauf."}};
  // Without an error the member is still printed, as null.
  return nullptr;
}

/// The JSON the CLI must print for a model outcome, members in this order.
cli::Json ExpectedJson(const std::string& file, const char* method, const model::Outcome& outcome) {
  // Made an array at once: a default Json would be null, and a search without finds must print an
  // empty list.
  cli::Json finds = cli::Json::array();
  // At most 1000 finds are listed, while the count below is the model's own. With 1500 offsets in
  // the outcome the list ends at number 1000.
  for (std::size_t i = 0; i < outcome.finds.size() && i < 1000; ++i) {
    finds.push_back({{"number", i + 1}, {"offset", outcome.finds[i]}});
  }
  return {{"file", file},
          {"method", method},
          {"count", outcome.waveCount},
          {"finds", finds},
          {"error", ErrorJson(outcome)},
          {"stopped", false}};
}

// Parsing takes the whole output and throws on anything that is not JSON, so a stray line before
// or after the object fails the test too.
cli::Json Parsed(const std::string& output) { return cli::Json::parse(output); }

TEST(CliTest, ScanJsonAgreesWithTheModelOnTheDemoAndOnRealFiles) {
  std::vector<std::string> files{TOLVANE_DEMO, TOLVANE_CLI};
  // These depend on the machine, so a missing one is skipped; the demo and the CLI's own binary
  // are searched in every run.
  for (const char* real : {"/bin/ls", "/usr/bin/cmake", "/usr/lib/x86_64-linux-gnu/libc.so.6"}) {
    if (std::filesystem::exists(real)) files.emplace_back(real);
  }
  for (const auto& file : files) {
    const auto bytes = ReadAll(file);
    for (const char* method : {"original", "alternate"}) {
      // The model gets the bytes and the CLI gets the path, so the two share no reading of the
      // file.
      const auto expected =
          std::string(method) == "original" ? model::Original(bytes) : model::Alternate(bytes);
      const auto result = RunCli({"scan", "--method", method, "--json", file});
      // A search that fails still prints its JSON. The status alone is not enough to tell which
      // error it was, so the whole object is compared below.
      const bool failed = expected.ioError || expected.overflow;
      EXPECT_EQ(result.status, failed ? 1 : 0) << file << " " << method;
      EXPECT_EQ(Parsed(result.out), ExpectedJson(file, method, expected));
    }
  }
}

TEST(CliTest, TheDemoArchiveHoldsItsTonesTheNestedWaveAndTheOtherChunk) {
  // No --method is given, so this also checks that the original search is the default.
  const auto original = RunCli({"scan", "--json", TOLVANE_DEMO});
  EXPECT_EQ(Parsed(original.out).at("count"), 5) << original.out;  // 4 tones + nested
  // The total is the same as above but not the finds: the AVI chunk comes in and the nested wave
  // drops out. This call also covers the --method=VALUE spelling.
  const auto alternate = RunCli({"scan", "--json", "--method=alternate", TOLVANE_DEMO});
  EXPECT_EQ(Parsed(alternate.out).at("count"), 5) << alternate.out;  // + AVI, - nested
}

TEST(CliTest, ScanTextListsNumbersAndOffsets) {
  TempDir dir;
  // Each header is 12 bytes, so the second starts at 2 + 12 = 14. The zero bytes inside the
  // literal must survive in Bytes, or the offsets would not fit.
  const std::string file = dir.Write("two.bin", Bytes("xxRIFF\0\0\0\0WAVERIFF\0\0\0\0WAVE"));
  const auto result = RunCli({"scan", file});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, file + ": 2 finds (original search)\n  1\toffset 2\n  2\toffset 14\n");
  EXPECT_EQ(result.err, "");
}

TEST(CliTest, DetailsSayWhatEachFindIsInTextAndJson) {
  TempDir dir;
  const auto tone = samples::ToneWave(440, 0.1, 8000);
  // The chunk claims 100 bytes but only 8 follow its length, so the file ends inside it.
  const auto avi = Chunk(100, Bytes("AVI LIST"));
  const std::string file = dir.Write("mixed.bin", Cat({Bytes("xx"), tone, avi}));
  // The tone's length is taken from the sample itself, so the expected offsets and sizes follow if
  // the builder changes.
  const std::string aviAt = std::to_string(2 + tone.size());
  const auto text = RunCli({"scan", "--method", "alternate", "--details", file});
  EXPECT_EQ(text.status, 0);
  // A length that runs past the end is no error for this search: the status is 0 and the size
  // shown is the claimed 100 + 8. Format and duration stay "-" for a chunk that is not a wave.
  EXPECT_EQ(text.out, file + ": 2 finds (alternate search)\n" + "  1\toffset 2\tsize " +
                          std::to_string(tone.size()) +
                          "\tWAVE\tPCM 16-bit 1 ch 8000 Hz\t0.100 s\tok\n" + "  2\toffset " +
                          aviAt + "\tsize 108\tAVI \t-\t-\tnot-wave\n");

  const auto json =
      Parsed(RunCli({"scan", "--method", "alternate", "--details", "--json", file}).out);
  const auto& wave = json.at("finds").at(0);
  EXPECT_EQ(wave.at("codec_name"), "PCM");
  // 0.1 s at 8000 Hz.
  EXPECT_EQ(wave.at("frames"), 800);
  EXPECT_EQ(wave.at("playable"), true);
  const auto& cut = json.at("finds").at(1);
  EXPECT_EQ(cut.at("form"), "AVI ");
  // Of the claimed 108 bytes the file holds 16 (RIFF, the length and 8 bytes of contents), so 92
  // lie past its end.
  EXPECT_EQ(cut.at("past_end"), 108 - 16);
  EXPECT_EQ(cut.at("playable"), false);
  EXPECT_EQ(cut.at("verdict"), "not-wave");
}

TEST(CliTest, DetailsOfTheDemoShowTheWaveInsideAWave) {
  const auto json = Parsed(RunCli({"scan", "--details", "--json", TOLVANE_DEMO}).out);
  const auto& finds = json.at("finds");
  ASSERT_EQ(finds.size(), 5u);
  for (const auto& find : finds) {
    EXPECT_EQ(find.at("verdict"), "ok") << find;
    EXPECT_EQ(find.at("playable"), true) << find;
  }
  // The array index counts from 0 but "contains" and "inside" name finds by number, from 1: index
  // 2 is find 3, which holds find 4.
  EXPECT_EQ(finds.at(2).at("contains"), cli::Json::array({4}));
  EXPECT_EQ(finds.at(3).at("inside"), 3);
  // A find that lies in no other has a null here, not a missing member.
  EXPECT_EQ(finds.at(0).at("inside"), nullptr);
}

TEST(CliTest, AFailedSearchPrintsItsFindsAndTheErrorAndExitsWith1) {
  TempDir dir;
  // The first chunk has length 0, so the next one is looked for at offset 8. There RIFF is
  // followed by only one of the four length bytes: the find counts, but reading its length fails.
  const std::string file = dir.Write("cut.bin", Cat({Bytes("RIFF"), Le32(0), Bytes("RIFF\1")}));
  const auto cut = RunCli({"scan", "--method", "alternate", "--json", file});
  EXPECT_EQ(cut.status, 1);
  model::Outcome twoFinds;
  twoFinds.waveCount = 2;
  twoFinds.finds = {0, 8};
  twoFinds.ioError = 100;
  EXPECT_EQ(Parsed(cut.out), ExpectedJson(file, "alternate", twoFinds));
  EXPECT_EQ(Parsed(cut.out).at("error").at("text"), "Lesen nach Dateiende (EOF)");
  // Standard error gets two lines: the message that the JSON also carries, then one that names the
  // file.
  EXPECT_EQ(cut.err, "tolvane-cli: Lesen nach Dateiende (EOF)\ntolvane-cli: " + file +
                         ": the file ends before the chunk does\n");

  const std::string missing = dir.Path("missing.bin");
  const auto gone = RunCli({"scan", "--json", missing});
  EXPECT_EQ(gone.status, 1);
  model::Outcome notFound;
  // The JSON form prints its object even when the file cannot be opened, with the error in it; the
  // text form at the end of this test prints nothing.
  notFound.ioError = 2;
  EXPECT_EQ(Parsed(gone.out), ExpectedJson(missing, "original", notFound));
  EXPECT_EQ(Parsed(gone.out).at("error").at("text"), "Datei nicht gefunden.");
  EXPECT_EQ(gone.err, "tolvane-cli: Datei nicht gefunden.\ntolvane-cli: " + missing +
                          ": no such file\n");
  EXPECT_EQ(RunCli({"scan", missing}).out, "") << "no table for a file that was not searched";
}

TEST(CliTest, WrongUsageExitsWith2NamingTheFaultAboveTheUsageText) {
  // Where a command line has two faults, its case fixes which one is named: with "--method fast
  // --verbose" it is the first from the left. After "--" everything is an operand, so "--json"
  // counts as one there.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate", "a"}, "unknown command 'frobnicate'"},
      {{"--frobnicate"}, "unknown command '--frobnicate'"},
      {{"scan"}, "scan takes 1 operand, got 0"},
      {{"scan", "a", "b"}, "scan takes 1 operand, got 2"},
      {{"scan", "--", "--json", "a"}, "scan takes 1 operand, got 2"},
      {{"scan", "--method", "fast", "a"}, "unknown method 'fast' (original or alternate)"},
      {{"scan", "--method=", "a"}, "unknown method '' (original or alternate)"},
      {{"scan", "--method", "fast", "--verbose", "a"},
       "unknown method 'fast' (original or alternate)"},
      {{"scan", "--method"}, "--method needs a value"},
      {{"scan", "--verbose", "a"}, "unknown option '--verbose' for scan"},
      {{"scan", "--json=yes", "a"}, "unknown option '--json=yes' for scan"},
      {{"scan", "--help"}, "unknown option '--help' for scan"},
      {{"scan", "--jsonl", "a"}, "--jsonl needs --unlimited"},
      {{"scan", "--unlimited", "--json", "a"}, "--unlimited writes --jsonl, not --json"},
      {{"scan", "--details", "--unlimited", "a"}, "--details needs the table or --formats"},
      {{"scan", "--unlimited", "--details", "--json", "a"},
       "--unlimited writes --jsonl, not --json"},
      {{"scan", "--jsonl", "--unlimited", "a", "b"}, "scan takes 1 operand, got 2"},
      {{"extract", "--json", "a", "1", "b"}, "--json and --force go with --all or --numbers"},
      {{"extract", "--force", "a", "1", "b"}, "--json and --force go with --all or --numbers"},
      {{"extract", "--details", "a", "1", "b"}, "unknown option '--details' for extract"},
      {{"extract", "--jsonl", "a", "1", "b"}, "unknown option '--jsonl' for extract"},
      {{"extract", "a", "1"}, "extract takes 3 operands, got 2"},
      {{"extract", "a", "one", "b"}, "NUMBER must be a whole number, got 'one'"},
      {{"extract", "--unlimited", "a", "0", "b"}, "NUMBER must be 1 or more, got 0"},
      {{"play", "a"}, "play takes 2 operands, got 1"},
      {{"play", "a", "1", "b"}, "play takes 2 operands, got 3"},
      {{"play", "--json", "a", "1"}, "unknown option '--json' for play"},
      {{"play", "--unlimited", "a", "1"}, "unknown option '--unlimited' for play"},
      {{"play", "a", "one"}, "NUMBER must be a whole number, got 'one'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The operands name no files that the test made. Status 2 with exactly this text shows that
    // the arguments are judged before a file is opened, which would give status 1.
    const auto result = RunCli(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tolvane-cli: " + c.message + "\n" + cli::UsageText());
    EXPECT_EQ(result.out, "");
  }
  for (const char* help : {"--help", "-h", "help"}) {
    // Help that was asked for goes to standard output with status 0, whatever follows it; after a
    // fault the same text goes to standard error.
    const auto result = RunCli({help, "ignored"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, cli::UsageText());
    // The comparison above uses the program's own text on both sides, so a literal beginning is
    // checked as well.
    EXPECT_TRUE(result.out.starts_with("usage: tolvane-cli scan    [--method"));
  }
  EXPECT_EQ(RunCli({"--version"}).out, "tolvane-cli " TOLVANE_VERSION "\n");
}

TEST(CliTest, ExtractCopiesTheChosenFind) {
  TempDir dir;
  const auto first = Cat({Bytes("RIFF"), Le32(4), Bytes("WAVE")});
  // One byte longer than the first, so that taking the wrong find shows in the size: 8 + 5 = 13
  // bytes, at offset 4 + 12 = 16.
  const auto second = Cat({Bytes("RIFF"), Le32(5), Bytes("WAVEx")});
  const std::string file =
      dir.Write("pack.bin", Cat({Bytes("junk"), first, second, Bytes("tail")}));
  const std::string dest = dir.Path("second.wav");
  const auto result = RunCli({"extract", file, "2", dest});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadAll(dest), second);
  EXPECT_EQ(result.out, "find 2 at offset 16 -> " + dest + " (13 bytes)\n");
  // "-" is standard output: the find alone goes there, the line to stderr.
  const auto piped = RunCli({"extract", file, "2", "-"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  // Any status line mixed into standard output would make these bytes differ.
  EXPECT_EQ(std::vector<std::uint8_t>(piped.out.begin(), piped.out.end()), second);
  EXPECT_EQ(piped.err, "find 2 at offset 16 -> - (13 bytes)\n");
  EXPECT_FALSE(std::filesystem::exists("-")) << "no file of that name";

  // The numbers just outside the range on either side. The upper limit of 2 is known only once the
  // file has been searched, yet the status is that of wrong usage.
  for (const char* number : {"0", "3"}) {
    for (const auto& args : {std::vector<std::string>{"extract", file, number, dir.Path("x.wav")},
                             std::vector<std::string>{"play", file, number}}) {
      const auto outside = RunCli(args);
      EXPECT_EQ(outside.status, 2) << args[0];
      EXPECT_NE(outside.err.find("NUMBER must be between 1 and 2"), std::string::npos)
          << outside.err;
    }
  }
  const auto full = RunCli({"extract", "--method", "alternate", file, "1", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err,
            "tolvane-cli: Kapazität der Diskette/Festplatte erschöpft.\n"
            "tolvane-cli: /dev/full: no space left on the device\n");
  // Writing a find over the file it is read from must fail and leave the file at its full length,
  // 4 + 12 + 13 + 4 = 33 bytes.
  const auto self = RunCli({"extract", file, "1", file});
  EXPECT_EQ(self.status, 1);
  EXPECT_EQ(ReadAll(file).size(), 33U);
}

/// A scratch directory with an empty directory in it that is the CLI's
/// $TMPDIR, so that a temporary file left behind shows.
struct PlayScratch {
  // The body runs after both members are set, so tmp already names a path in dir.
  PlayScratch() { std::filesystem::create_directory(tmp); }
  bool LeftNothingInTmp() const { return std::filesystem::is_empty(tmp); }
  TempDir dir;
  // Must stay below dir: members are initialized in the order they are declared, and this one
  // calls dir.Path.
  std::string tmp = dir.Path("tmp");
};

/// A file in which a sound sits between junk bytes, as the first find.
std::string FileWithSound(const TempDir& dir, const std::string& sound) {
  // The 301 bytes in front put the find at offset 301. The 77 behind it make a copy that runs on
  // to the end of the file too long.
  return dir.Write("pack.bin",
                   Cat({samples::JunkBytes(301, 1), ReadAll(sound), samples::JunkBytes(77, 2)}));
}

TEST(CliTest, PlaySendsTheFindsSamplesToTheAudioDeviceAndDeletesItsCopy) {
  PlayScratch scratch;
  // A compressed sound, so the device gets the right samples only if the find is decoded and not
  // sent as it is.
  const std::string sound = SoxTone(scratch.dir, "tone.wav", {"-e", "ima-adpcm"}, 22050, 2);
  const std::string file = FileWithSound(scratch.dir, sound);
  DiskAudio disk(scratch.dir.Path("played.raw"));
  const auto result = RunCli({"play", file, "1"}, {{"TMPDIR", scratch.tmp}});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "playing find 1 at offset 301\n");
  EXPECT_TRUE(PlayedSound(disk.Played(), DecodedSamples(sound), Extent::Whole));
  EXPECT_TRUE(scratch.LeftNothingInTmp());
}

TEST(CliTest, PlayReportsWhyNothingCouldBePlayedAndDeletesItsCopy) {
  PlayScratch scratch;
  // A sound that can be played, so in the cases that use it only the driver or the temporary
  // directory can be at fault.
  const auto tone = samples::ToneWave(440, 0.1);
  // A well-formed header, mono at 8000 Hz with 8 bits, so that the empty data chunk is the only
  // reason to refuse it.
  const auto emptyData =
      samples::RiffChunk("WAVE", Cat({Bytes("fmt "), Le32(16), Bytes("\1\0\1\0"), Le32(8000),
                                      Le32(8000), Bytes("\1\0\x08\0"), Bytes("data"), Le32(0)}));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::string driver;
    // Only the beginning is compared, as some messages go on with a reason after the colon.
    std::string err;  // stderr starts with it
  };
  const std::vector<Case> cases = {
      {"a RIFF chunk of another form", samples::RiffChunk("AVI ", Bytes("LIST")), "dummy",
       "tolvane-cli: not a sound that can be decoded: "},
      {"a wave with an empty data chunk", emptyData, "dummy",
       "tolvane-cli: the wave holds no sound: its data chunk is empty\n"},
      {"no audio device", tone, "no-such-driver", "tolvane-cli: no audio device: "},
      {"a find cut off by the end of the file", Cat({Bytes("RIFF"), Le32(100), Bytes("WAVE")}),
       "dummy", "tolvane-cli: Lesen nach Dateiende (EOF)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = scratch.dir.Write("find.bin", c.file);
    // The alternate search is needed because the original one does not find a RIFF chunk of
    // another form. SDL's dummy driver needs no hardware, so those cases do not fail for want of a
    // device.
    const auto result = RunCli({"play", "--method", "alternate", file, "1"},
                               {{"TMPDIR", scratch.tmp}, {"SDL_AUDIODRIVER", c.driver}});
    EXPECT_EQ(result.status, 1);
    // The "playing" line must not appear when nothing was played.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    EXPECT_TRUE(scratch.LeftNothingInTmp());
  }
  const std::string wave = scratch.dir.Write("tone.wav", tone);
  // With $TMPDIR naming a directory that does not exist the temporary copy cannot be made, so this
  // fails before any sound is played.
  const auto noTmp = RunCli({"play", wave, "1"}, {{"TMPDIR", scratch.dir.Path("missing")}});
  EXPECT_EQ(noTmp.status, 1);
  EXPECT_TRUE(noTmp.err.starts_with("tolvane-cli: Ungültiger Dateiname.\n")) << noTmp.err;
}

TEST(CliTest, InterruptTerminateOrHangUpDuringPlayStopsTheSoundAndDeletesTheCopy) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    PlayScratch scratch;
    // 30 seconds, played at the pace of real time below, leave ample time for the signal to arrive
    // in the middle.
    const std::string sound = SoxTone(scratch.dir, "long.wav", {"-b", "16"}, 8000, 1, "30");
    const std::string file = FileWithSound(scratch.dir, sound);
    DiskAudio disk(scratch.dir.Path("played.raw"), DiskAudio::Pace::RealTime);
    testing::RunningProgram cli(TOLVANE_CLI, {"play", file, "1"}, {{"TMPDIR", scratch.tmp}});
    // The signal comes once the sound has begun to reach the device.
    testing::WaitUntil([&] {
      // Both are needed: the line alone does not show that samples have reached the device, and
      // without samples the check for the beginning would prove little.
      return cli.OutSoFar().find("playing") != std::string::npos && !disk.Played().empty();
    });
    cli.Signal(signal);
    const auto result = cli.Wait();
    // Stopping the sound by a signal counts as a normal end. A process killed by the signal would
    // not get to delete its copy.
    EXPECT_EQ(result.status, 0) << result.err;
    const auto whole = DecodedSamples(sound);
    const auto played = disk.Played();
    // The two checks belong together: what was played must match the start of the sound, and it
    // must not be all of it.
    EXPECT_TRUE(PlayedSound(played, whole, Extent::Beginning));
    EXPECT_FALSE(PlayedSound(played, whole, Extent::Whole)) << "the sound was not stopped";
    EXPECT_TRUE(scratch.LeftNothingInTmp());
  }
}

TEST(CliTest, InterruptDuringASearchBecomesTheStopRequest) {
  TempDir dir;
  // Chunks of length -8 are found again and again: without a stop this
  // search would end only with an overflow.
  const std::string file =
      dir.Write("loop.bin", Cat({Bytes("RIFF"), Le32(0), Bytes("RIFF"), Le32(-8)}));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // Declared before the interrupt object, which holds the address of its flag, so it is also
    // destroyed after it. Each signal gets a fresh state whose flag is not yet set.
    ScanState state;
    cli::InterruptAsStop interrupt(&state.StopRequested);
    cli::ConsoleObserver observer;
    // The handler has run by the time raise returns, so the flag is set before the search starts.
    // Without the object above, the default action of these signals would end the test process.
    ASSERT_EQ(std::raise(signal), 0);  // handled: the process goes on
    SearchAlternate(state, file, observer);
    EXPECT_TRUE(state.StopRequested);
    EXPECT_EQ(state.Waves.WaveCount(), 0) << "stopped before the first byte";
  }
}

}  // namespace
}  // namespace tolvane
