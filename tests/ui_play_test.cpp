// Play and the main window's close: the copy in the private directory, the sound
// that reaches the device (SDL's disk driver records it), the player's state.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "samples/wave_builder.h"
#include "support/sound_check.h"
#include "support/ui_program.h"

namespace tolvane::testing {
namespace {

using Data = std::vector<std::uint8_t>;

/// Waits until the player has played everything.
void WaitForTheEnd(const MediaPlayer& player) {
  WaitUntil([&] { return player.Finished(); });
}

/// Waits until a sound sample has reached device.
void WaitForSound(const DiskAudio& device) {
  // The recording is read again on each check, because the device goes on writing while the test
  // waits. Zero samples are silence, so one nonzero sample proves that the tone itself has begun.
  WaitUntil([&] {
    const std::vector<float> played = device.Played();
    return std::any_of(played.begin(), played.end(), [](float sample) { return sample != 0; });
  });
}

// Builds a file around known chunks, searches it, and plays finds by list index. Index n in the
// list belongs to chunks[n], which lets a test compare what was copied and heard with the chunk it
// put in.
class PlayTest : public UiProgram {
 protected:
  /// Searches a file of junk and the given chunks with the alternate method.
  void OpenChunks(const std::vector<Data>& chunks) {
    // Junk goes before the first chunk and after every chunk, so each find has to be cut out
    // between bytes that do not belong to it.
    Data file = samples::JunkBytes(13, 3);
    for (const Data& chunk : chunks) {
      samples::Append(file, chunk);
      samples::Append(file, samples::JunkBytes(5, 4));
    }
    Open(dir.Write("searched.bin", file), SearchMethod::Alternate);
    // A count that differs would shift the indexes given to Play. The assertion leaves only this
    // helper; the calling test goes on with the failure recorded.
    ASSERT_EQ(List().count(), static_cast<int>(chunks.size()));
  }
  void Play(int index) {
    List().setCurrentIndex(index);
    // The click runs the button's handler before it returns, so a test may look at the copy, the
    // windows and the player right after Play.
    Child<QPushButton>(program.Form1(), "playbutton").click();
  }
  /// Closes the main window as the user does; the recording is complete then.
  void CloseMainWindow() {
    ASSERT_EQ(RunEventLoop([&] { program.Form1().close(); }), 0);
  }
  // Returns the bytes of the file that SoX made, because they serve twice: inside the searched
  // file, and later as the expected content of the copy.
  Data Tone(const std::string& name, const std::vector<std::string>& encoding,
            const std::string& seconds = "0.2") {
    return ReadAll(SoxTone(dir, name, encoding, 8000, 1, seconds));
  }
  /// What the device should receive for a wave.
  std::vector<float> Decoded(const Data& wave) {
    // The wave goes through a file of its own, apart from the player's copy, which closing the
    // main window deletes. Each call writes the same name again, so only the returned samples may
    // be kept.
    return DecodedSamples(dir.Write("expected.wav", wave));
  }
  std::string TempWav() const { return runtime.TempWav(); }
  const MediaPlayer& Player() { return program.Form1().Player(); }

  const std::vector<std::string> kPcm16{"-e", "signed-integer", "-b", "16"};
};

// The two finds differ in sample width and length, so copying or playing the wrong one cannot pass
// for the selected one.
TEST_F(PlayTest, CopiesTheSelectedFindToThePrivateDirectoryAndPlaysIt) {
  // The recording has to be set up before Play, since it is Play that opens the device.
  DiskAudio device(dir.Path("device.raw"));
  const Data first = Tone("first.wav", kPcm16);
  const Data second = Tone("second.wav", {"-e", "signed-integer", "-b", "24"}, "0.3");
  OpenChunks({first, second});
  ShowCounter pleaseWait(program.Form4());
  Play(1);
  EXPECT_EQ(ReadAll(TempWav()), second);
  EXPECT_TRUE(program.Form1().PlayerOpen());
  // One show together with a hidden window afterwards means that the please-wait window came and
  // went within Play.
  EXPECT_EQ(pleaseWait.shows, 1);
  EXPECT_FALSE(program.Form4().isVisible());
  EXPECT_TRUE(dialogs.errors.empty());
  WaitForTheEnd(Player());
  // The window is closed before the samples are compared, because only then does the recording
  // hold everything that was played.
  CloseMainWindow();
  EXPECT_TRUE(PlayedSound(device.Played(), Decoded(second), Extent::Whole));
}

using Encoding = std::vector<std::string>;

// Takes the SoX options of one encoding as its parameter and inherits the helpers for searching
// and playing.
class PlayEncodingTest : public PlayTest, public ::testing::WithParamInterface<Encoding> {};

TEST_P(PlayEncodingTest, ReachesTheDeviceDecoded) {
  DiskAudio device(dir.Path("device.raw"));
  const Data tone = Tone("tone.wav", GetParam());
  OpenChunks({tone});
  Play(0);
  // An encoding that the player refuses fails here, instead of going on to wait for the end of a
  // sound that never began.
  ASSERT_TRUE(Player().IsOpen());
  WaitForTheEnd(Player());
  CloseMainWindow();
  EXPECT_TRUE(PlayedSound(device.Played(), Decoded(tone), Extent::Whole));
}

INSTANTIATE_TEST_SUITE_P(WhatACommonPlayerPlays, PlayEncodingTest,
                         ::testing::Values(Encoding{"-e", "unsigned-integer", "-b", "8"},
                                           Encoding{"-e", "signed-integer", "-b", "16"},
                                           Encoding{"-e", "signed-integer", "-b", "24"},
                                           Encoding{"-e", "floating-point", "-b", "32"},
                                           Encoding{"-e", "u-law"}, Encoding{"-e", "ms-adpcm"},
                                           Encoding{"-e", "ima-adpcm"}),
                         [](const ::testing::TestParamInfo<Encoding>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // hyphens go. The options "-e signed-integer -b 16" become
                           // "signedinteger16", and "-e u-law" becomes "ulaw".
                           std::string name = info.param[1];
                           // An option list has two or four entries, so more than two means that
                           // the width stands at index 3.
                           if (info.param.size() > 2) name += info.param[3];
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(PlayTest, PlayWhilePlayingStopsTheSoundAndStartsTheSelectedOneFromItsStart) {
  // At real-time pace the five-second sound is still playing when the second Play comes, so there
  // is something to interrupt.
  DiskAudio first(dir.Path("first.raw"), DiskAudio::Pace::RealTime);
  const Data slow = Tone("slow.wav", kPcm16, "5");
  const Data quick = Tone("quick.wav", {"-e", "floating-point", "-b", "32"}, "0.1");
  OpenChunks({slow, quick});
  Play(0);
  // Without this wait the second Play could come before any tone was recorded, and the comparison
  // of the beginning would have nothing to show.
  WaitForSound(first);
  // The next device opened records apart from the first.
  DiskAudio second(dir.Path("second.raw"));
  Play(1);
  EXPECT_EQ(ReadAll(TempWav()), quick);
  WaitForTheEnd(Player());
  CloseMainWindow();
  // The interrupted sound is compared as a beginning only, since how much of it got out depends on
  // timing. The second one has to be there from start to end.
  EXPECT_TRUE(PlayedSound(first.Played(), Decoded(slow), Extent::Beginning));
  EXPECT_TRUE(PlayedSound(second.Played(), Decoded(quick), Extent::Whole));
}

// Both refused finds are real RIFF chunks that the search lists: one has a form type other than
// WAVE, the other is a wave whose data chunk has length 0.
TEST_F(PlayTest, WhatThePlayerCannotOpenIsSilenceWithoutAMessage) {
  DiskAudio device(dir.Path("device.raw"));
  const Data movie = samples::RiffChunk("AVI ", Bytes("LIST not a sound"));
  const Data empty = samples::RiffChunk(
      "WAVE", Cat({Bytes("fmt "), Le32(16), Bytes("\1\0\1\0\x40\x1f\0\0\x80\x3e\0\0\2\0\x10\0"),
                   Bytes("data"), Le32(0)}));
  const Data tone = Tone("tone.wav", kPcm16);
  OpenChunks({movie, empty, tone});
  for (const int index : {0, 1}) {
    SCOPED_TRACE(index);
    Play(index);
    EXPECT_TRUE(dialogs.errors.empty());
    // Nothing has been opened successfully in this program yet, so the flag of the main window is
    // still false, like the state of the player itself.
    EXPECT_FALSE(program.Form1().PlayerOpen());
    EXPECT_FALSE(Player().IsOpen());
    EXPECT_FALSE(program.Form4().isVisible());
  }
  // The same program then plays a good find, which shows that the two refusals left nothing behind
  // that blocks the player.
  Play(2);
  EXPECT_TRUE(program.Form1().PlayerOpen());
  WaitForTheEnd(Player());
  CloseMainWindow();
  EXPECT_TRUE(PlayedSound(device.Played(), Decoded(tone), Extent::Whole));
}

// Tells two states apart: PlayerOpen() stays true once a sound was opened, while Player().IsOpen()
// follows what the player holds now.
TEST_F(PlayTest, AFailedOpenAfterAGoodPlayKeepsPlayerOpenAndTheNextPlayAndCloseBehave) {
  const Data tone = Tone("tone.wav", kPcm16);
  OpenChunks({tone, samples::RiffChunk("AVI ", Bytes("not a sound"))});
  Play(0);
  ASSERT_TRUE(Player().IsOpen());
  // The failed open comes after the earlier sound was given up, so the player ends closed and does
  // not fall back to the first find.
  Play(1);
  EXPECT_TRUE(program.Form1().PlayerOpen()) << "never cleared";
  EXPECT_FALSE(Player().IsOpen());
  EXPECT_TRUE(dialogs.errors.empty());
  Play(0);
  EXPECT_TRUE(Player().IsOpen());
  CloseMainWindow();
  EXPECT_FALSE(Player().IsOpen());
  EXPECT_FALSE(std::filesystem::exists(TempWav()));
}

// The sound lasts five seconds at real-time pace, so the close comes in the middle of it and the
// recording can hold only its beginning.
TEST_F(PlayTest, ClosingTheMainWindowStopsTheSoundAndDeletesTheCopy) {
  DiskAudio device(dir.Path("device.raw"), DiskAudio::Pace::RealTime);
  const Data tone = Tone("long.wav", kPcm16, "5");
  OpenChunks({tone});
  Play(0);
  WaitForSound(device);
  CloseMainWindow();
  EXPECT_FALSE(Player().IsOpen());
  EXPECT_FALSE(std::filesystem::exists(TempWav()));
  EXPECT_TRUE(PlayedSound(device.Played(), Decoded(tone), Extent::Beginning));
}

TEST_F(PlayTest, ACopyThatCannotBeWrittenShowsTheErrorAndTheSoundHasStopped) {
  const Data tone = Tone("long.wav", kPcm16, "5");
  OpenChunks({tone});
  {
    DiskAudio device(dir.Path("device.raw"), DiskAudio::Pace::RealTime);
    Play(0);
    ASSERT_TRUE(Player().IsOpen());
  }
  // A directory where the copy goes refuses it as an unwritable directory
  // does, also for root.
  std::filesystem::remove(TempWav());
  // The file from the first Play has to go first, because a directory cannot be created under a
  // name that a file holds.
  std::filesystem::create_directory(TempWav());
  Play(0);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].text, "Dateizugriff verweigert.");
  EXPECT_FALSE(Player().IsOpen()) << "stopped before the copy";
  // The first Play set this flag, and the failed copy does not reset it.
  EXPECT_TRUE(program.Form1().PlayerOpen());
  EXPECT_FALSE(program.Form4().isVisible());

  // This call removes a directory only when it is empty and throws otherwise, so it also shows
  // that the failed Play put nothing inside.
  std::filesystem::remove(TempWav());
  Play(0);
  EXPECT_TRUE(Player().IsOpen()) << "plays again once the copy can be written";
  // The count is still one, so the Play that worked added no message.
  EXPECT_EQ(dialogs.errors.size(), 1u);
}

TEST_F(PlayTest, CloseLeavesADirectoryNamedTempWavAlone) {
  // Nothing has been played, so the private directory may not exist yet; the parents are created
  // along with the directory that stands where the copy would be.
  std::filesystem::create_directories(TempWav());
  CloseMainWindow();
  EXPECT_TRUE(std::filesystem::is_directory(TempWav()));
}

}  // namespace
}  // namespace tolvane::testing
