// The media player against SDL's disk and dummy audio drivers: the samples
// that reach the device, what Open refuses, and what the player holds when.
#include "media/media_player.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <optional>

#include "samples/wave_builder.h"
#include "support/scoped_env.h"
#include "support/sound_check.h"
#include "support/sox_formats.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::DecodedSamples;
using testing::DiskAudio;
using testing::Extent;
using testing::Le16;
using testing::Le32;
using testing::PlayedSound;
using testing::ReadAll;
using testing::ScopedEnv;
using testing::SoxTone;
using testing::TempDir;

// length must not exceed bytes.size(), or the end iterator would lie outside the vector.
std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& bytes, std::size_t length) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
}

int SoundFormat(const std::string& path) {
  // libsndfile wants the format field to be zero before a file is opened for reading, hence the
  // empty braces.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file != nullptr) sf_close(file);
  return info.format;
}

/// Whether this process has path open.
bool HeldOpen(const std::string& path) {
  // The links in /proc/self/fd show resolved paths, so path is resolved too before comparing. The
  // weak form also accepts a file that does not exist, as the missing-file case needs.
  std::error_code error;
  const auto file = std::filesystem::weakly_canonical(path, error);
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    // With the error code, a descriptor that has closed since it was listed yields an empty path
    // instead of an exception. Sockets and pipes have link texts that match no file path.
    if (std::filesystem::read_symlink(fd.path(), error) == file) return true;
  }
  return false;
}

/// The player holds no file of these, and no part of SDL's audio is left up.
void ExpectNothingHeld(const MediaPlayer& player, const std::vector<std::string>& files) {
  EXPECT_FALSE(player.IsOpen());
  EXPECT_TRUE(player.Finished());
  for (const auto& file : files) EXPECT_FALSE(HeldOpen(file)) << file;
  // SDL_WasInit returns the mask of those subsystems asked about that are up, so 0 means that
  // audio was shut down again and not just that the device was closed.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);
}

bool IsSilence(const std::vector<float>& samples) {
  // An empty vector counts as silence. Waiting for !IsSilence therefore lasts until a nonzero
  // sample has arrived, but a check that expects silence needs to know that something was written
  // at all.
  return std::all_of(samples.begin(), samples.end(), [](float sample) { return sample == 0.0f; });
}

// The player must be open already: with nothing open Play does nothing and Finished is true at
// once, so this would return without a sound. The device stays open afterwards, and callers close
// the player before they compare what was played.
void PlayToTheEnd(MediaPlayer& player) {
  player.Play();
  testing::WaitUntil([&] { return player.Finished(); });
}

TEST(MediaPlayerTest, TheDeviceReceivesTheDecodedSamplesOfEveryWaveFormat) {
  for (const auto& format : testing::SoxWaveFormats()) {
    SCOPED_TRACE(format.name);
    TempDir dir;
    const std::string wave =
        SoxTone(dir, "tone.wav", format.soxOptions, format.rate, format.channels);
    // Guards the test itself: if sox chose another encoding, the comparison below could pass
    // without covering the format named in the trace.
    ASSERT_EQ(SoundFormat(wave), format.sndfileFormat) << "sox wrote another format";
    DiskAudio disk(dir.Path("played.raw"));
    MediaPlayer player;
    player.SetFileName(wave);
    player.Open();
    PlayToTheEnd(player);
    EXPECT_TRUE(player.IsOpen()) << "a sound played to its end keeps its device";
    player.Close();
    EXPECT_TRUE(PlayedSound(disk.Played(), DecodedSamples(wave), Extent::Whole));
  }
}

TEST(MediaPlayerTest, OpenHoldsTheFileAndADeviceUntilCloseAndPlaysNothingBeforePlay) {
  TempDir dir;
  const std::string wave = dir.Write("tone.wav", samples::ToneWave(440, 0.2));
  const std::string output = dir.Path("played.raw");
  DiskAudio disk(output);
  MediaPlayer player;
  player.SetFileName(wave);
  EXPECT_EQ(player.FileName(), wave);
  EXPECT_FALSE(player.IsOpen());

  player.Open();
  EXPECT_TRUE(player.IsOpen());
  // An opened sound counts as unfinished although Play has not run yet, whereas a player with
  // nothing open counts as finished.
  EXPECT_FALSE(player.Finished());
  EXPECT_TRUE(HeldOpen(wave));
  // SDL's disk driver keeps its output file open as long as the device is, so this descriptor
  // stands for the device.
  EXPECT_TRUE(HeldOpen(output));
  // The paused device writes silence at full speed: let it write far more
  // than the whole tone before closing.
  testing::WaitUntil([&] { return std::filesystem::file_size(output) > (1 << 20); });
  player.Close();
  ExpectNothingHeld(player, {wave, output});
  EXPECT_TRUE(IsSilence(disk.Played()));

  // A second Close is harmless, and the file name outlives both, so the same sound could be opened
  // again without setting it anew.
  player.Close();
  EXPECT_FALSE(player.IsOpen());
  EXPECT_EQ(player.FileName(), wave);
}

TEST(MediaPlayerTest, PositionFollowsTheSoundFromItsStartToItsEnd) {
  TempDir dir;
  const std::string wave = dir.Write("tone.wav", samples::ToneWave(440, 0.25, 8000));
  DiskAudio disk(dir.Path("played.raw"));
  MediaPlayer player;
  EXPECT_EQ(player.Position(), 0.0);
  player.SetFileName(wave);
  player.Open();
  EXPECT_EQ(player.Position(), 0.0) << "nothing plays before Play";
  PlayToTheEnd(player);
  // A tone of 0.25 s at 8000 Hz has 2000 frames, and the tolerance of 0.001 s allows for 8 of
  // them.
  EXPECT_NEAR(player.Position(), 0.25, 0.001);
  player.Close();
  EXPECT_EQ(player.Position(), 0.0);
}

TEST(MediaPlayerTest, SkipToStartsTheSoundThatFarIntoIt) {
  TempDir dir;
  const std::string wave =
      SoxTone(dir, "tone.wav", {"-e", "signed-integer", "-b", "16"}, 8000, 2, "0.5");
  DiskAudio disk(dir.Path("played.raw"));
  MediaPlayer player;
  player.SkipTo(0.2);  // nothing open: nothing happens
  player.SetFileName(wave);
  player.Open();
  // 0.1234 s times 8000 Hz is 987.2, which is cut to the whole frame 987. Position then reports
  // that frame's time, 0.123375 s, and not the time asked for.
  player.SkipTo(0.1234);  // frame 987
  EXPECT_DOUBLE_EQ(player.Position(), 987.0 / 8000);
  PlayToTheEnd(player);
  player.Close();
  const std::vector<float> decoded = DecodedSamples(wave);
  // Decoded samples are interleaved, so skipping 987 frames of two channels means skipping 1974
  // values.
  const std::vector<float> rest(decoded.begin() + 987 * 2, decoded.end());
  EXPECT_TRUE(PlayedSound(disk.Played(), rest, Extent::Whole));
}

TEST(MediaPlayerTest, TheVolumeScalesTheSamplesOfThisSoundAndTheNext) {
  TempDir dir;
  const std::string wave =
      SoxTone(dir, "tone.wav", {"-e", "signed-integer", "-b", "16"}, 8000, 2, "0.1");
  const std::vector<float> decoded = DecodedSamples(wave);
  MediaPlayer player;
  player.SetFileName(wave);
  struct Case {
    double set;
    float factor;
  };
  // The three cases share one player and run in this order, so the volume carries over from one
  // sound to the next. A setting of 2.0 gives the factor 1.0: the volume is capped at full scale.
  // The last case opens its sound at that full volume and only then lowers it to 0.25, before
  // Play.
  for (const Case c : {Case{0.5, 0.5f}, Case{2.0, 1.0f}, Case{0.25, 0.25f}}) {
    SCOPED_TRACE(c.set);
    DiskAudio disk(dir.Path("played.raw"));
    if (c.set == 0.25) {
      player.Open();  // set while open: the sound already opened follows
      player.SetVolume(c.set);
    } else {
      player.SetVolume(c.set);
      player.Open();
    }
    PlayToTheEnd(player);
    player.Close();
    std::vector<float> expected = decoded;
    for (float& sample : expected) sample *= c.factor;
    EXPECT_TRUE(PlayedSound(disk.Played(), expected, Extent::Whole));
  }
}

TEST(MediaPlayerTest, WithNothingOpenPlayAndCloseDoNothing) {
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "dummy");
  MediaPlayer player;
  EXPECT_EQ(player.FileName(), "");
  player.Play();
  player.Close();
  ExpectNothingHeld(player, {});
  // The failed Open must leave the player as it was before, with the audio subsystem down, which
  // the next line checks.
  EXPECT_THROW(player.Open(), MediaError) << "no file name set";
  ExpectNothingHeld(player, {});
}

TEST(MediaPlayerTest, DestroyingAPlayingPlayerStopsItAndReleasesEverything) {
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "dummy");
  TempDir dir;
  // Five seconds of tone are far more than the block below needs, so the destructor meets a sound
  // that is still playing.
  const std::string wave = dir.Write("tone.wav", samples::ToneWave(440, 5.0));
  {
    MediaPlayer player;
    player.SetFileName(wave);
    player.Open();
    player.Play();
    EXPECT_TRUE(HeldOpen(wave));
  }
  EXPECT_FALSE(HeldOpen(wave));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);
}

// Calls Open twice on one player without a Close between, once in the middle of the sound and once
// after its end. Each Open gets its own output file, so what the first device received can be told
// apart from what the second did.
TEST(MediaPlayerTest, OpenAgainStopsTheSoundAndTheNextPlayStartsItFromTheBeginning) {
  struct Case {
    const char* name;
    DiskAudio::Pace firstPace;
    bool letItEnd;  // else open again as soon as the sound has begun
    Extent firstPlayed;
  };
  const std::vector<Case> cases = {
      {"while it plays", DiskAudio::Pace::RealTime, false, Extent::Beginning},
      {"after it has ended", DiskAudio::Pace::Fast, true, Extent::Whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string wave = SoxTone(dir, "tone.wav", {"-b", "16"}, 8000, 1, "2");
    const std::string firstOutput = dir.Path("first.raw");
    // In the interrupted case the device must run in real time: at full speed the 2 second tone
    // could be over before the second Open.
    DiskAudio first(firstOutput, c.firstPace);
    MediaPlayer player;
    player.SetFileName(wave);
    player.Open();
    if (c.letItEnd) {
      PlayToTheEnd(player);
    } else {
      player.Play();
      // Waits until some of the tone has reached the file, so that the second Open really cuts a
      // sound short and the first output holds its beginning.
      testing::WaitUntil([&] { return !IsSilence(first.Played()); });
    }

    // Has to exist before the next Open, because the device opened there is the one that should
    // write to second.raw.
    DiskAudio second(dir.Path("second.raw"));
    player.Open();
    EXPECT_FALSE(HeldOpen(firstOutput)) << "the first device is closed";
    PlayToTheEnd(player);
    player.Close();

    const auto sound = DecodedSamples(wave);
    EXPECT_TRUE(PlayedSound(first.Played(), sound, c.firstPlayed));
    EXPECT_TRUE(PlayedSound(second.Played(), sound, Extent::Whole));
  }
}

/// A mono 16-bit wave of `frames` frames of one value at any rate, as a
/// hostile header may claim it.
std::vector<std::uint8_t> ConstantWave(int rate, int frames, std::int16_t value) {
  std::vector<std::uint8_t> data;
  for (int i = 0; i < frames; ++i) {
    const auto sample = Le16(static_cast<std::uint16_t>(value));
    data.insert(data.end(), sample.begin(), sample.end());
  }
  // The product is formed in 64 bits and capped, since twice a rate above 1073741823 does not fit
  // the signed 32-bit value that Le32 is given. For 1'000'000 Hz the field is simply 2'000'000.
  const auto byteRate = static_cast<std::int32_t>(std::min<std::int64_t>(2LL * rate, INT32_MAX));
  // The fmt body is 16 bytes: format tag 1 for PCM, one channel, the rate, the byte rate, 2 bytes
  // per frame and 16 bits per sample. The data chunk has two bytes per frame, so its length is
  // always even and needs no RIFF padding.
  return samples::RiffChunk(
      "WAVE", Cat({Bytes("fmt "), Le32(16), Le16(1), Le16(1), Le32(rate), Le32(byteRate), Le16(2),
                   Le16(16), Bytes("data"), Le32(static_cast<std::int32_t>(data.size())), data}));
}

TEST(MediaPlayerTest, AWaveOfAnUnusualRateIsConvertedToARateTheDeviceTakesOrRefused) {
  struct Case {
    int rate;
    int frames;
    std::optional<int> deviceRate;  // none: refused
  };
  // Both ends of the accepted range are tried from either side: 999 is refused and 1000 taken,
  // 1'000'000 taken and 1'000'001 refused. Within it the device rate is held between 8000 and
  // 192000, so 1000 becomes 8000, 384000 becomes 192000 and 44100 stays as it is.
  const Case cases[] = {
      {1, 30, std::nullopt},
      {999, 999, std::nullopt},
      {1000, 300, 8000},
      {4000, 400, 8000},
      {44100, 4410, 44100},
      {384000, 38400, 192000},
      {1'000'000, 100'000, 192000},
      {1'000'001, 1000, std::nullopt},
      {10'000'000, 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    TempDir dir;
    DiskAudio disk(dir.Path("played.raw"));
    MediaPlayer player;
    player.SetFileName(dir.Write("hostile.wav", ConstantWave(c.rate, c.frames, 8192)));
    if (!c.deviceRate) {
      // The exception is caught by hand because its text is checked as well as its type.
      // ADD_FAILURE reports an Open that did not throw.
      try {
        player.Open();
        ADD_FAILURE() << "Open succeeded";
      } catch (const MediaError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("cannot play a sample rate of "))
            << error.what();
      }
      ExpectNothingHeld(player, {});
      continue;
    }
    player.Open();
    PlayToTheEnd(player);
    player.Close();
    // Resampling keeps the sound's sum (its level times its duration), edges
    // and ringing included: the same seconds at the device's rate.
    const std::vector<float> played = disk.Played();
    const double sum = std::accumulate(played.begin(), played.end(), 0.0);
    // A sample of 8192 out of 32768 is the level 0.25. For 300 frames at 1000 Hz, played at 8000
    // Hz, that makes 0.25 * 300 * 8000 / 1000 = 600, give or take 18.
    const double expected = 0.25 * c.frames * *c.deviceRate / c.rate;
    EXPECT_NEAR(sum, expected, expected * 0.03);
  }
}

TEST(MediaPlayerTest, CloseStopsTheSoundAndReleasesEverythingWhateverPlays) {
  // SDL waits for the buffer being played and two more buffers' time: at
  // 1 Hz with 1024 frames that was an hour, and a long conversion step runs
  // on the audio thread too. A Close that waits for the end runs into the
  // test's timeout; how long it takes is bench/player_close_bench's figure.
  struct Case {
    int rate;
    int deviceRate;
  };
  const Case cases[] = {{1000, 8000}, {8000, 8000}, {1'000'000, 192000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    TempDir dir;
    const std::string output = dir.Path("played.raw");
    DiskAudio disk(output, DiskAudio::Pace::RealTime);
    // rate * 5 frames are five seconds at any of the rates, so the length in time is the same
    // however many frames the file holds.
    const std::string wave = dir.Write("long.wav", ConstantWave(c.rate, c.rate * 5, 8192));
    MediaPlayer player;
    player.SetFileName(wave);
    player.Open();
    player.Play();
    // Close has to meet a sound that is under way. Without this wait it could come before the
    // first sample, and the count below would prove nothing.
    testing::WaitUntil([&] { return !IsSilence(disk.Played()); });
    player.Close();
    ExpectNothingHeld(player, {wave, output});
    const std::vector<float> played = disk.Played();
    const auto sounding =
        std::count_if(played.begin(), played.end(), [](float s) { return s != 0; });
    // The limit is half of the sound: at a device rate of 8000 it would give 40000 nonzero samples
    // in full, and fewer than 20000 may have been written. The real-time pace is what makes this
    // count a measure of time.
    EXPECT_LT(sounding, 5 * c.deviceRate / 2) << "stopped long before the end of its 5 seconds";
  }
}

TEST(MediaPlayerTest, WhatCannotBePlayedFailsOpenAndLeavesNothingHeld) {
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "dummy");
  TempDir dir;
  const auto fmtPcm16 =
      Cat({Bytes("fmt "), Le32(16), Le16(1), Le16(1), Le32(8000), Le32(16000), Le16(2), Le16(16)});
  const auto someData = Cat({Bytes("data"), Le32(4), Bytes("\1\2\3\4")});
  // Overwrites one field in a copy of the good fmt chunk, so the cases don't affect each other.
  // Offsets count from the chunk's start, including its 8 bytes of name and size: 8 is the format
  // tag, 10 the channel count and 12 the rate.
  auto fmtWith = [&](std::size_t at, std::vector<std::uint8_t> field) {
    auto fmt = fmtPcm16;
    std::copy(field.begin(), field.end(), fmt.begin() + static_cast<std::ptrdiff_t>(at));
    return fmt;
  };
  auto wave = [](std::initializer_list<std::vector<std::uint8_t>> chunks) {
    return samples::RiffChunk("WAVE", Cat(chunks));
  };
  const std::string readFailure = "not a sound that can be decoded: ";
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> bytes;  // none: the file does not exist
    std::string message;                             // what() starts with it
  };
  // Most cases fail in the decoder and share its message. The AIFF, the ten channels and the empty
  // data chunk have messages of their own, as they are refused for what they hold. The chunk cut
  // to 12 bytes still claims a body of 16 but has only 4, the tag and the channel count.
  const std::vector<Case> cases = {
      {"a RIFF chunk of form AVI", samples::RiffChunk("AVI ", Cat({Bytes("LIST"), Le32(0)})),
       readFailure},
      {"a sound in another container (AIFF)",
       ReadAll(SoxTone(dir, "tone.aiff", {"-t", "aiff"}, 8000, 1)),
       "not a wave file (RIFF form WAVE)"},
      {"a fmt chunk cut off", wave({Cut(fmtPcm16, 12)}), readFailure},
      {"more channels than SDL plays", ReadAll(SoxTone(dir, "ten.wav", {"-b", "16"}, 8000, 10)),
       "too many channels to play: 10, at most 8"},
      {"no fmt chunk", wave({someData}), readFailure},
      {"no channels", wave({fmtWith(10, Le16(0)), someData}), readFailure},
      {"a rate of 0 Hz", wave({fmtWith(12, Le32(0)), someData}), readFailure},
      {"an unknown format tag", wave({fmtWith(8, Le16(0x1234)), someData}), readFailure},
      {"no data chunk", wave({fmtPcm16}), readFailure},
      {"an empty data chunk", wave({fmtPcm16, Bytes("data"), Le32(0)}),
       "the wave holds no sound: its data chunk is empty"},
      {"text", Bytes("no sound here"), readFailure},
      {"an empty file", std::vector<std::uint8_t>{}, readFailure},
      {"a missing file", std::nullopt, readFailure},
  };
  const std::string good = dir.Write("good.wav", samples::ToneWave(440, 5.0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bad = c.bytes ? dir.Write("bad.wav", *c.bytes) : dir.Path("missing.wav");
    // Each case starts with a good sound playing, so the failing Open also has to stop that one
    // and let go of its file and device. That is why good is in the list of files that must not be
    // held.
    MediaPlayer player;
    player.SetFileName(good);
    player.Open();
    player.Play();

    player.SetFileName(bad);
    try {
      player.Open();
      ADD_FAILURE() << "Open succeeded";
    } catch (const MediaError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
    ExpectNothingHeld(player, {good, bad});

    // The same player is used again, which shows that a failed Open does not leave it in a state
    // that spoils the next one.
    player.SetFileName(good);
    player.Open();
    EXPECT_TRUE(player.IsOpen()) << "a later good sound opens";
    // For the missing file there is nothing to delete, and remove then returns false without
    // throwing.
    std::filesystem::remove(bad);
  }
}

TEST(MediaPlayerTest, WithoutAnAudioDeviceOpenFailsAndLeavesNothingHeld) {
  TempDir dir;
  const std::string wave = dir.Write("tone.wav", samples::ToneWave(440, 0.2));
  struct Case {
    const char* name;
    std::string driver;
    std::string diskFile;
  };
  // The two cases fail at different steps. An unknown driver name stops SDL's audio from starting
  // at all. The disk driver does start, but cannot create its output in a directory that does not
  // exist, so here the subsystem is already up and must be shut down again.
  const std::vector<Case> cases = {
      {"an audio driver that does not exist", "no-such-driver", ""},
      {"a device that cannot be opened", "disk", dir.Path("missing/played.raw")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so one case's driver settings are gone before the next sets its
    // own.
    ScopedEnv env;
    env.Set("SDL_AUDIODRIVER", c.driver);
    env.Set("SDL_DISKAUDIOFILE", c.diskFile);
    MediaPlayer player;
    player.SetFileName(wave);
    try {
      player.Open();
      ADD_FAILURE() << "Open succeeded";
    } catch (const MediaError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("no audio device: ")) << error.what();
    }
    ExpectNothingHeld(player, {wave});
  }
}

}  // namespace
}  // namespace tolvane
