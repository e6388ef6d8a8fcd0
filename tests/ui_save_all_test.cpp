// File > Save all...: when it is available, what it writes, the saving
// window counting with its Stop, the question about taken names and the
// summary. Its place in the menu is checked with the other items' at
// start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "samples/wave_builder.h"
#include "save/save_finds.h"
#include "support/planted.h"
#include "support/run_program.h"
#include "support/ui_program.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using Data = std::vector<std::uint8_t>;

// Every test has the same pack of four finds to save from, and answers the folder dialog in
// advance through the recorded dialogs.
class SaveAllTest : public UiProgram {
 protected:
  // The directory belongs to the base class and is therefore ready when this initializer writes
  // the pack into it.
  SaveAllTest() : source(dir.Write("pack.bin", NestedAndOverlappingWaves())) {}

  /// Runs File > Save all..., answering the folder dialog with folder.
  void SaveAll(const std::optional<std::string>& folder) {
    // The answer has to be queued first, because the dialog asks for it while the trigger below is
    // still running. No folder stands for a cancelled dialog.
    dialogs.folderAnswers.push_back(folder ? std::optional(QString::fromStdString(*folder))
                                           : std::nullopt);
    Item("meSaveAll").trigger();
  }
  // Gives the path that find number, counted from 1, should be saved under. It uses the program's
  // naming function and its table of positions, so a search must have filled the table first.
  std::string PathOf(const std::string& folder, int number) {
    return folder + "/" + FindFileName(source, number, program.State().Waves.WavePositions(number));
  }
  QWidget& Saving() { return Child<QWidget>(program.Form1(), "Saving"); }
  QString Counted() { return LabelText(Saving(), "SavingCount"); }

  std::string source;
};

TEST_F(SaveAllTest, IsThereOnlyWhenFindsAreListedAndNoSearchRuns) {
  EXPECT_FALSE(Item("meSaveAll").isEnabled()) << "nothing searched yet";

  std::optional<bool> duringSearch;
  // Fires while the search processes events, which is the only moment to see the item during a
  // search. The optional shows that the moment came.
  QTimer::singleShot(0, [&] { duringSearch = Item("meSaveAll").isEnabled(); });
  Open(source);
  ASSERT_TRUE(duringSearch.has_value());
  EXPECT_FALSE(*duringSearch);
  EXPECT_TRUE(Item("meSaveAll").isEnabled());

  Item("me1p2").trigger();
  EXPECT_FALSE(Item("meSaveAll").isEnabled()) << "closed";
  Open(dir.Write("none.bin", Bytes("no waves here")));
  EXPECT_FALSE(Item("meSaveAll").isEnabled()) << "no finds";
}

TEST_F(SaveAllTest, SavesEveryListedFindCountingThemInTheSavingWindow) {
  Open(source);
  const std::string folder = dir.Path("sounds");  // made by the command
  ShowCounter saving(Saving());
  QStringList counted;
  bool commandsAvailable = false;  // any of Open, Play, Save, Save all meanwhile
  // A timer of zero length fires whenever events are processed, so it sees the saving window
  // between the steps of the command.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!Saving().isVisible()) return;
    const QString text = Counted();
    // Only changes are recorded, since the timer may fire several times at the same count.
    if (counted.isEmpty() || counted.back() != text) counted.append(text);
    for (const char* name : {"playbutton", "savebutton"}) {
      // The |= keeps a true once seen, so a single moment with a command available is enough to
      // fail the test.
      commandsAvailable |= Control(name).isEnabled();
    }
    commandsAvailable |= Item("me1p1").isEnabled() || Item("meSaveAll").isEnabled();
  });
  watch.start(0);
  SaveAll(folder);
  watch.stop();
  EXPECT_TRUE(dialogs.errors.empty());
  const Data bytes = NestedAndOverlappingWaves();
  std::vector<std::string> names;
  for (int n = 1; n <= 4; ++n) {
    const std::int64_t at = program.State().Waves.WavePositions(n);
    // The chunk's length is stored with the low byte first; two bytes are enough for lengths below
    // 65536. Bytes 5 and 1, for example, give 5 + 256 = 261.
    const std::uint32_t length = bytes[at + 4] | bytes[at + 5] << 8;
    // A saved find is the 8 bytes of the chunk header followed by as many bytes as the length
    // says, cut from the pack at the find's position.
    EXPECT_EQ(ReadAll(PathOf(folder, n)), Data(bytes.begin() + at, bytes.begin() + at + 8 + length))
        << n;
    names.push_back(fs::path(PathOf(folder, n)).filename());
  }
  std::sort(names.begin(), names.end());
  // The whole listing is compared, so a temporary or extra file left in the folder would fail the
  // test too.
  EXPECT_EQ(Listing(folder), names);
  EXPECT_EQ(saving.shows, 1);
  EXPECT_FALSE(Saving().isVisible());
  EXPECT_FALSE(program.Form4().isVisible());
  // The count starts at 0 and reaches 4, so each number was on screen for at least one round of
  // events.
  EXPECT_EQ(counted, QStringList({"0 of 4", "1 of 4", "2 of 4", "3 of 4", "4 of 4"}));
  EXPECT_EQ(dialogs.summaries,
            QStringList({QString::fromStdString("Saved 4 of 4 finds in " + folder + ".")}));
  EXPECT_FALSE(commandsAvailable) << "they would use the handle and the table the copies use";
  for (const char* name : {"playbutton", "savebutton"}) EXPECT_TRUE(Control(name).isEnabled());
  EXPECT_TRUE(Item("me1p1").isEnabled() && Item("meSaveAll").isEnabled());

  SaveAll(std::nullopt);  // cancelled: nothing happens, the folder is offered again
  // The first dialog had no folder to offer; the second offers the one used before, although that
  // dialog was then cancelled.
  EXPECT_EQ(dialogs.folderOffered, (std::vector<QString>{"", QString::fromStdString(folder)}));
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(dialogs.summaries.size(), 1U);
}

TEST_F(SaveAllTest, ExitWhileSavingKeepsTheMainWindowOnScreenAndEndsTheProgramWhenAllAreSaved) {
  Open(source);
  // Planted in the private directory of this very process, which the close handler clears. Its
  // disappearance therefore shows when that handler ran.
  const std::string leftOver = runtime.PlantTempWav(::getpid(), "old");
  const std::string folder = dir.Path("sounds");
  bool exited = false;
  bool closeHandlerRanAtOnce = false;
  bool mainWindowHidden = false;
  QStringList countedAfterExit;
  QTimer watch;  // runs at every pump of the command
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!Saving().isVisible()) return;
    if (!exited) {
      // Exit is triggered once, from inside the running command, and the leftover is looked for
      // right after it, before the command goes on.
      Item("me1p3").trigger();
      exited = true;
      closeHandlerRanAtOnce = !fs::exists(leftOver);
      return;
    }
    // Checked at every later round, so even a short disappearance of the main window would be
    // noticed.
    mainWindowHidden |= !program.Form1().isVisible();
    const QString text = Counted();
    if (countedAfterExit.isEmpty() || countedAfterExit.back() != text)
      countedAfterExit.append(text);
  });
  bool shownAtTheEnd = false;
  const int result = RunEventLoop([&] {
    watch.start(0);
    SaveAll(folder);
    watch.stop();
    // Read after Save all has returned but before the event loop ends, which is the last moment at
    // which the window must still be there.
    shownAtTheEnd = program.Form1().isVisible();
  });
  EXPECT_EQ(result, 0) << "the program ended";
  ASSERT_TRUE(exited);
  EXPECT_TRUE(closeHandlerRanAtOnce);
  EXPECT_FALSE(mainWindowHidden);
  // Exit came at "0 of 4" and that round returned early, so the record begins with the next count.
  EXPECT_EQ(countedAfterExit, QStringList({"1 of 4", "2 of 4", "3 of 4", "4 of 4"}))
      << "the saving went on to its end";
  EXPECT_TRUE(shownAtTheEnd) << "until Save all returned";
  EXPECT_EQ(Listing(folder).size(), 4U);
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_TRUE(dialogs.summaries.empty()) << "nothing more is shown once the window was closed";
}

// One of the four names is taken before each round. Cancel leaves just that file, Skip adds the
// three others beside it, and Replace writes all four.
TEST_F(SaveAllTest, TakenNamesAreReplacedSkippedOrLeftAsTheUserChooses) {
  Open(source);
  const std::string folder = dir.Path("sounds");
  struct Case {
    Dialogs::Taken answer;
    const char* kept;     // what the taken name holds afterwards
    std::size_t written;  // files in the folder afterwards
    const char* summary;  // "" when none is shown
  };
  const Case cases[] = {
      {Dialogs::Taken::Cancel, "mine", 1, ""},
      {Dialogs::Taken::Skip, "mine", 4,
       "Saved 3 of 4 finds in %1.\nSkipped 1 find: the folder held the file already."},
      {Dialogs::Taken::Replace, nullptr, 4, "Saved 4 of 4 finds in %1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // The folder is made afresh for each answer, since files from the round before would count as
    // taken names too.
    fs::remove_all(folder);
    fs::create_directory(folder);
    const std::string taken = PathOf(folder, 3);
    dir.Write("sounds/" + fs::path(taken).filename().string(), Bytes("mine"));
    dialogs.summaries.clear();
    dialogs.takenAsked.clear();
    dialogs.takenAnswers.push_back(c.answer);
    SaveAll(folder);
    // A single question for the whole command, carrying one taken name out of four finds.
    EXPECT_EQ(dialogs.takenAsked, (std::vector<std::pair<int, int>>{{1, 4}}));
    EXPECT_EQ(Listing(folder).size(), c.written);
    if (c.kept != nullptr) {
      EXPECT_EQ(ReadAll(taken), Bytes(c.kept));
    } else {
      EXPECT_NE(ReadAll(taken), Bytes("mine"));
    }
    const QStringList summaries =
        *c.summary
            ? QStringList({QString::fromLatin1(c.summary).arg(QString::fromStdString(folder))})
            : QStringList();
    EXPECT_EQ(dialogs.summaries, summaries);
    EXPECT_TRUE(dialogs.errors.empty());
  }
}

TEST_F(SaveAllTest, WhatIsAtATakenNameIsReplacedNeverWrittenThrough) {
  Open(source);
  const std::string folder = dir.Path("sounds");
  const Data bytes = NestedAndOverlappingWaves();
  const std::int64_t at = program.State().Waves.WavePositions(3);
  // Reads only the lowest byte of the length, which is right as long as the third find is shorter
  // than 256 bytes.
  const Data third(bytes.begin() + at, bytes.begin() + at + 8 + bytes[at + 4]);
  // Each kind of entry is put at the third find's name, and what it may lead to lies in a separate
  // directory that is new for every kind.
  for (const Planted& planted : PlantedEntries()) {
    SCOPED_TRACE(planted.what);
    TempDir aside;
    fs::remove_all(folder);
    fs::create_directory(folder);
    const std::string taken = PathOf(folder, 3);
    planted.make(taken, aside);
    // Taken after the entry is made and before the save, so any difference later comes from the
    // save.
    const auto leadsTo = EntriesIn(aside.Path(""));
    dialogs.summaries.clear();
    dialogs.takenAnswers.push_back(Dialogs::Taken::Replace);
    SaveAll(folder);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(dialogs.summaries,
              QStringList({QString::fromStdString("Saved 4 of 4 finds in " + folder + ".")}));
    // The entry has to be a regular file with the find's bytes, and no longer whatever was planted
    // there.
    EXPECT_EQ(EntryAt(taken), "file: " + std::string(third.begin(), third.end()));
    EXPECT_EQ(EntriesIn(aside.Path("")), leadsTo) << "what it led to is untouched";
  }
}

// Both ways of stopping run through the same steps and must give the same result; each has its own
// folder, so no name is taken.
TEST_F(SaveAllTest, StopOrTheCloseBoxEndsItAfterTheFileUnderWayWhichIsRemoved) {
  Open(source);
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox);
    const std::string folder = dir.Path(closeBox ? "closed" : "stopped");
    dialogs.summaries.clear();
    QTimer watch;  // runs at every pump of the command
    QObject::connect(&watch, &QTimer::timeout, [&] {
      // At "1 of 4" the first file is finished and the second is under way, which is the state the
      // test needs for its stop.
      if (!Saving().isVisible() || Counted() != "1 of 4") return;
      if (closeBox) {
        Saving().close();
      } else {
        Child<QPushButton>(Saving(), "SavingStop").click();
      }
    });
    watch.start(0);
    SaveAll(folder);
    watch.stop();
    EXPECT_EQ(Listing(folder), std::vector<std::string>{fs::path(PathOf(folder, 1)).filename()})
        << "the first kept, the second removed, no more begun";
    EXPECT_FALSE(Saving().isVisible());
    // The file under way counts as not saved: one saved and three not saved make up the four
    // finds.
    EXPECT_EQ(dialogs.summaries,
              QStringList({QString::fromStdString("Saved 1 of 4 finds in " + folder +
                                                  ".\nStopped: 3 finds not saved.")}));
    EXPECT_TRUE(Item("meSaveAll").isEnabled());
  }
}

TEST_F(SaveAllTest, AFindThatCannotBeCopiedIsShownAndTheOthersAreKept) {
  // The second header claims 1000 bytes that the file does not have.
  const Data good = Chunk(5, Bytes("WAVEx"));
  // The good chunk takes 8 + 5 = 13 bytes, so the second find starts at 13. That one really takes
  // 8 + 9 = 17 bytes, so the third starts at 30. File names give these positions in hexadecimal: d
  // and 1e.
  const std::string cut = dir.Write("cut.bin", Cat({good, Chunk(1000, Bytes("WAVEshort")), good}));
  Open(cut);
  const std::string folder = dir.Path("sounds");
  SaveAll(folder);
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(dialogs.summaries, QStringList({QString::fromStdString("Saved 2 of 3 finds in " +
                                                                   folder + ".\nFailed 1 find:")}));
  // The row names the find by number and decimal position, then the file it would have had, then
  // the reason with the path of the searched file.
  EXPECT_EQ(dialogs.summaryRows,
            QList<Dialogs::SummaryRow>(
                {{"2 at 13", "cut-0002-d.wav",
                  QString::fromStdString("Lesen nach Dateiende (EOF) (" + cut +
                                         ": the file ends before the chunk does)")}}));
  // The failed find leaves no partial file, and the third keeps its number although the second is
  // missing.
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"cut-0001-0.wav", "cut-0003-1e.wav"}));
  EXPECT_EQ(ReadAll(folder + "/cut-0003-1e.wav"), good);
  EXPECT_FALSE(Saving().isVisible());
  EXPECT_TRUE(Item("meSaveAll").isEnabled());
}

TEST_F(SaveAllTest, AFailedFindInsideAnArchiveIsNamedByItsMember) {
  const std::string wave = dir.Write("b.wav", samples::ToneWave(440, 0.01, 8000));
  fs::create_directory(dir.Path("sound"));
  fs::copy_file(wave, dir.Path("sound/a.wav"));
  fs::copy_file(wave, dir.Path("sound/b.wav"));
  // Zipped from inside the directory, so the members are called "sound/a.wav" and "sound/b.wav"
  // without the path before them. The option -0 stores them uncompressed.
  const auto zip = RunProgram(
      "/bin/sh", {"-c", "cd '" + dir.Path("") + "' && zip -q -0 pack.zip sound/a.wav sound/b.wav"});
  ASSERT_EQ(zip.status, 0) << zip.err;
  // Searching inside archives has to be switched on before the file is opened.
  Item("meCompressed").trigger();
  Open(dir.Path("pack.zip"));
  ASSERT_EQ(List().count(), 2);
  // A folder where the second find's file belongs: replacing it fails.
  const std::string folder = dir.Path("saved");
  // The folder is not empty, so a file cannot simply take its place. Its name counts as taken,
  // which is why a Replace answer is queued as well.
  fs::create_directories(folder + "/pack-0002-b.wav/inside");
  dialogs.takenAnswers.push_back(Dialogs::Taken::Replace);
  SaveAll(folder);
  EXPECT_TRUE(dialogs.errors.empty());
  ASSERT_EQ(dialogs.summaryRows.size(), 1);
  // The place of the find is its member's path and not a byte position, and the file name likewise
  // ends in the member's name.
  EXPECT_EQ(dialogs.summaryRows[0].find, "2 at sound/b.wav");
  EXPECT_EQ(dialogs.summaryRows[0].name, "pack-0002-b.wav");
}

}  // namespace
}  // namespace tolvane::testing
