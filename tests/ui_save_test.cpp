// Save: the extension rule, which find is written where, the please-wait window.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>

#include "samples/wave_builder.h"
#include "support/ui_program.h"
#include "ui/commands/save_file_name.h"

namespace tolvane::testing {
namespace {

using Data = std::vector<std::uint8_t>;

// A name longer than four bytes that already ends in ".wav", in any mix of case, stays as it is.
// Otherwise the extension is appended: in small letters when the name has at most four bytes or
// holds no dot, in capitals when it holds a dot anywhere in the path. So "a.b" (3 bytes) becomes
// "a.b.wav", but "C:\a.b" (6 bytes) becomes "C:\a.b.WAV".
TEST(SaveFileNameTest, CompletesTheExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"a", "a.wav"},
      {"a.b", "a.b.wav"},    // at most 4 bytes, although it holds a dot
      {".wav", ".wav.wav"},  // exactly 4 bytes
      {"a.wav", "a.wav"},
      {"song.wav", "song.wav"},
      {"song.WaV", "song.WaV"},  // ASCII case ignored, the typed case kept
      {"x.txt", "x.txt.WAV"},
      {"C:\\dir\\name", "C:\\dir\\name.wav"},
      {"C:\\dir.d\\name", "C:\\dir.d\\name.WAV"},  // the only dot is a directory's
      {"C:\\dir\\SONG.WAV", "C:\\dir\\SONG.WAV"},
      {"C:\\dir\\take.wave", "C:\\dir\\take.wave.WAV"},
      {"C:\\dir\\songwav", "C:\\dir\\songwav.wav"},
      {"C:\\x", "C:\\x.wav"},
      {"C:\\a.b", "C:\\a.b.WAV"},
      {"/home/u/drums", "/home/u/drums.wav"},
      {"/home/u.v/drums", "/home/u.v/drums.WAV"},
      {"/tmp/x.wav/", "/tmp/x.wav/.WAV"},
      {"\xc3\xa4.b", "\xc3\xa4.b.wav"},          // 4 bytes, 3 characters
      {"/x.\xc3\x84WAV", "/x.\xc3\x84WAV.WAV"},  // a non-ASCII letter is no "."
      {"/x/\xc3\xa9.wav", "/x/\xc3\xa9.wav"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(SaveFileName(name), expected) << name;
}

// The length limit moves with the extension: ".flac" has five bytes, so it counts as a bare name
// and gets a second one, while "a.flac" has six and stays. Here ".wav" is a foreign ending, and
// its dot brings the capitals.
TEST(SaveFileNameTest, ASoundOfAnotherFormatGetsItsOwnExtensionByTheSameRule) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/drums", "/home/u/drums.flac"},
      {"/home/u/drums.flac", "/home/u/drums.flac"},
      {"/home/u/drums.FLaC", "/home/u/drums.FLaC"},
      {"/home/u/drums.wav", "/home/u/drums.wav.FLAC"},
      {".flac", ".flac.flac"},  // exactly as long as the extension
      {"a.flac", "a.flac"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(SaveFileName(name, ".flac"), expected) << name;
}

class SaveTest : public UiProgram {
 protected:
  /// Three finds with different bytes, searched.
  SaveTest() {
    for (int n = 1; n <= 3; ++n) {
      // The payloads are 5 times "b", 10 times "c" and 15 times "d", so length as well as content
      // tells the finds apart.
      finds.push_back(samples::RiffChunk("WAVE", Bytes(std::string(n * 5, 'a' + n))));
    }
    // finds[0] and finds[1] touch, while "junk" and "x" shift the rest, so a save that starts or
    // stops a byte off fails the comparison.
    Open(dir.Write("three.bin", Cat({Bytes("junk"), finds[0], finds[1], Bytes("x"), finds[2]})));
  }
  std::vector<Data> finds;
};

TEST_F(SaveTest, EntryKSavesFindKPlusOne) {
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    // Made anew in each round, so shows counts the window for this one save.
    ShowCounter pleaseWait(program.Form4());
    // Reading back name + ".wav" relies on the temporary path holding no dot; with one, the
    // program would append ".WAV".
    const std::string name = dir.Path("find" + std::to_string(index));
    Save(index, name);
    EXPECT_EQ(ReadAll(name + ".wav"), finds[index]);
    EXPECT_EQ(pleaseWait.shows, 1);
    EXPECT_FALSE(program.Form4().isVisible());
  }
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(SaveTest, SavingAgainOffersTheAmendedNameAndReplacesTheFile) {
  const std::string typed = dir.Path("take");
  const std::string saved = typed + ".wav";
  // The longest find goes first and the shortest replaces it: a write that did not cut the old
  // file would leave its tail behind finds[0].
  Save(2, typed);
  ASSERT_EQ(ReadAll(saved), finds[2]);
  Save(0, saved);
  ASSERT_EQ(dialogs.saveOffered.size(), 2u);
  EXPECT_EQ(dialogs.saveOffered[0], "");
  EXPECT_EQ(dialogs.saveOffered[1], QString::fromStdString(saved));
  EXPECT_EQ(ReadAll(saved), finds[0]) << "replaced, the longer old bytes gone";
  EXPECT_TRUE(dialogs.errors.empty());
}

// A nullopt answer stands for a cancelled dialog. The name is offered before the answer is given,
// so it takes the second click to see that the first cancel kept it.
TEST_F(SaveTest, CancelWritesNothingAndKeepsTheName) {
  Save(1, dir.Path("kept.wav"));
  ShowCounter pleaseWait(program.Form4());
  dialogs.saveAnswers.push_back(std::nullopt);
  Child<QPushButton>(program.Form1(), "savebutton").click();
  dialogs.saveAnswers.push_back(std::nullopt);
  Child<QPushButton>(program.Form1(), "savebutton").click();
  EXPECT_EQ(dialogs.saveOffered.back(), QString::fromStdString(dir.Path("kept.wav")));
  EXPECT_EQ(pleaseWait.shows, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")),
                          std::filesystem::directory_iterator()),
            2)
      << "the searched file and the one save";
}

TEST_F(SaveTest, AFailedCopyShowsTheErrorHidesThePleaseWaitWindowAndTheProgramGoesOn) {
  Save(0, dir.Path("no-such-dir/out"));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].text, "Ungültiger Dateiname.");
  // The second line names the file concerned: the destination here, the
  // searched file, deleted since the search, below.
  EXPECT_EQ(dialogs.errors[0].explanation,
            QString::fromStdString(dir.Path("no-such-dir/out.wav") +
                                   ": the destination directory does not exist or the name is not "
                                   "valid"));
  EXPECT_FALSE(program.Form4().isVisible());

  // The finds stay listed while their file goes, so the save itself has to notice the missing
  // source. The errors list still holds the first failure, which puts this one at index 1.
  std::filesystem::remove(dir.Path("three.bin"));
  Save(0, dir.Path("out"));
  ASSERT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(dialogs.errors[1].text, "Datei nicht gefunden.");
  EXPECT_EQ(dialogs.errors[1].explanation,
            QString::fromStdString(dir.Path("three.bin") + ": no such file"));
  EXPECT_FALSE(program.Form4().isVisible());
  EXPECT_TRUE(Child<QPushButton>(program.Form1(), "savebutton").isEnabled());
}

TEST_F(SaveTest, SavingOntoTheSearchedFileIsRefusedAndLeavesItIntact) {
  // song.wav is one find from its first byte to its last, and its name already ends in ".wav", so
  // source and destination are the same path. Emptying the destination before the check would
  // destroy the sound about to be copied.
  const std::string searched = dir.Write("song.wav", finds[1]);
  Open(searched);
  Save(0, searched);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(ReadAll(searched), finds[1]);
}

TEST_F(SaveTest, SaveAfterTheSearchedFileWasReplacedSaysSoAndSavesNothing) {
  // Another file of the same size renamed over it: the finds' offsets would
  // still be inside, and copying would save the new file's bytes.
  const Data same(std::filesystem::file_size(dir.Path("three.bin")), 0);
  std::filesystem::rename(dir.Write("new.bin", same), dir.Path("three.bin"));
  Save(0, dir.Path("out"));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].text, "Datei wurde seit der Suche verändert.");
  EXPECT_EQ(
      dialogs.errors[0].explanation,
      QString::fromStdString(dir.Path("three.bin") +
                             ": changed since it was searched; nothing is read from it again"));
  // Not even an empty destination may be left behind by the refused save.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.wav")));
  EXPECT_FALSE(program.Form4().isVisible());
}

}  // namespace
}  // namespace tolvane::testing
