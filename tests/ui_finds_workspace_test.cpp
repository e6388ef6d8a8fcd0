// The Finds window as a workspace: playback controlled from it (Stop, Space,
// the playing row's mark, the picture's cursor, the device released at the
// end), its columns sorted and filtered, the saved mark, Esc.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

#include "samples/wave_builder.h"
#include "save/save_finds.h"
#include "support/change_at_call.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/sound_check.h"
#include "support/ui_program.h"
#include "ui/workspace/finds_model.h"
#include "ui/workspace/waveform_view.h"

namespace tolvane::testing {
namespace {

using Data = std::vector<std::uint8_t>;

/// A tone of seconds with title as its LIST/INFO INAM.
Data TitledTone(double seconds, const std::string& title) {
  // The tone is a complete RIFF file, so its first 12 bytes (the RIFF id, the size and "WAVE") are
  // dropped below and RiffChunk wraps the chunks again. That way the outer size also covers the
  // LIST chunk added after the samples.
  const Data tone = samples::ToneWave(440, seconds, 8000);
  Data name = Bytes(title);
  // The INAM text ends in a NUL, and RIFF chunks start at even offsets, hence the second zero for
  // an odd length. "boom" becomes 5 bytes, then 6; "air" becomes 4 and needs no more. The size
  // written below is taken after this padding, so it counts both zeros.
  name.push_back(0);
  if (name.size() % 2 != 0) name.push_back(0);
  const Data info =
      Cat({Bytes("INFO"), Bytes("INAM"), Le32(static_cast<std::int32_t>(name.size())), name});
  return samples::RiffChunk("WAVE", Cat({Data(tone.begin() + 12, tone.end()), Bytes("LIST"),
                                         Le32(static_cast<std::int32_t>(info.size())), info}));
}

// Fixture for tests that drive the Finds window through its own widgets and actions. The accessors
// look a widget up by name at each call instead of keeping a pointer. Cells are read through the
// table's model, so row numbers mean rows as currently sorted and filtered, while List() indexes
// finds in file order, from 0.
class FindsWorkspaceTest : public UiProgram {
 protected:
  QWidget& Finds() { return Child<QWidget>(program.Form1(), "Finds"); }
  QTableView& Table() { return Child<QTableView>(Finds(), "FindsTable"); }
  QAction& Action(const char* name) { return Child<QAction>(Finds(), name); }
  const WaveformView& Picture() { return Child<WaveformView>(Finds(), "Waveform"); }
  QString Shown() { return Child<QLabel>(Finds(), "FindsShown").text(); }
  QString Cell(int row, int column) {
    return Table().model()->index(row, column).data().toString();
  }
  /// One column of the rows as shown, top to bottom.
  QStringList Column(int column) {
    QStringList cells;
    for (int row = 0; row < Table().model()->rowCount(); ++row) cells.append(Cell(row, column));
    return cells;
  }
  /// The rows marked with an icon: the one that plays.
  QList<int> MarkedRows() {
    QList<int> rows;
    for (int row = 0; row < Table().model()->rowCount(); ++row) {
      // One icon in any column is enough; leaving the inner loop at the first keeps a row from
      // being listed twice.
      for (int column = 0; column < FindsModel::ColumnCount; ++column) {
        if (Table().model()->index(row, column).data(Qt::DecorationRole).isValid()) {
          rows.append(row);
          break;
        }
      }
    }
    return rows;
  }
  // Runs the event loop until no verdict cell shows the ellipsis that stands there before a find
  // has been described. Call it after a search and before reading or sorting by described columns
  // such as title, duration or verdict; otherwise a test may compare rows that are still being
  // filled in. Only rows in the table count, so an empty table ends the wait at once.
  void DescribeAll() {
    PumpUntil(
        [&] { return !Column(FindsModel::VerdictColumn).contains(QStringLiteral("\u2026")); });
  }
  // Sorts as a user would, with a real click on the middle of the header section, away from the
  // edges where a drag resizes the column. The position is relative to the viewport, so a header
  // scrolled sideways is allowed for. A second click on the same column reverses the order.
  void ClickHeader(int column) {
    QHeaderView& header = *Table().horizontalHeader();
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      {header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                       header.height() / 2});
  }
  void Key(Qt::Key key) { QTest::keyClick(&Table(), key); }
  const MediaPlayer& Player() { return program.Form1().Player(); }
  /// A ZIP archive "pak0.pk3" in dir of these members, deflated; searched
  /// inside compressed data and listed in the Finds window, described.
  std::string OpenPak(const std::vector<std::pair<std::string, Data>>& members) {
    // The members are first written as plain files in a directory of their own, and zip runs from
    // inside it, so the archive stores the relative names exactly as given. Tests count on the
    // finds following the order of members. The names go to the shell in single quotes and so must
    // not contain one.
    TempDir tree;
    std::string names;
    for (const auto& [name, bytes] : members) {
      std::filesystem::create_directories(std::filesystem::path(tree.Path(name)).parent_path());
      tree.Write(name, bytes);
      names += " '" + name + "'";
    }
    const std::string pak = dir.Path("pak0.pk3");
    const auto zip =
        RunProgram("/bin/sh", {"-c", "cd '" + tree.Path("") + "' && zip -q '" + pak + "'" + names});
    EXPECT_EQ(zip.status, 0) << zip.err;
    // Triggering flips the mark, so it is triggered only when unset; a second OpenPak in one test
    // would otherwise turn the search inside compressed data off. It has to be set before Open,
    // which runs the search.
    if (!Item("meCompressed").isChecked()) Item("meCompressed").trigger();
    Open(pak);
    Item("me1p4").trigger();
    DescribeAll();
    return pak;
  }
  QLineEdit& FilterText() { return Child<QLineEdit>(Finds(), "FindsFilterText"); }

  // SoX options for 16-bit signed samples, shared by the tests that compare what was played with
  // the decoded source.
  const std::vector<std::string> kPcm16{"-e", "signed-integer", "-b", "16"};
};

TEST_F(FindsWorkspaceTest, SortsByEveryColumnAndFiltersByTextAndVerdict) {
  // The fourth wave loses its last 100 bytes and has no title. That gives one truncated find among
  // three whole ones, and one empty title to sort; its duration still reads 0:00.300, the length
  // it was made with.
  const Data cut = samples::ToneWave(440, 0.3, 8000);
  Open(dir.Write("titled.bin", Cat({samples::JunkBytes(3, 1), TitledTone(0.5, "Zebra crossing"),
                                    TitledTone(1.25, "apple"), TitledTone(0.1, "Mango"),
                                    Data(cut.begin(), cut.end() - 100)})));
  ASSERT_EQ(List().count(), 4);
  Item("me1p4").trigger();
  DescribeAll();
  EXPECT_EQ(Column(FindsModel::Title), QStringList({"Zebra crossing", "apple", "Mango", ""}));
  EXPECT_EQ(Column(FindsModel::Duration),
            QStringList({"0:00.500", "0:01.250", "0:00.100", "0:00.300"}));
  EXPECT_EQ(Shown(), "4 of 4 shown");

  // Ascending without regard to case: the empty title, apple, Mango, Zebra crossing, which are
  // finds 4, 2, 3, 1. An order by character code would put apple after both capitals and give 4,
  // 3, 1, 2.
  ClickHeader(FindsModel::Title);
  EXPECT_EQ(Column(FindsModel::Number), QStringList({"4", "2", "3", "1"})) << "case aside";
  ClickHeader(FindsModel::Title);
  EXPECT_EQ(Column(FindsModel::Number), QStringList({"1", "3", "2", "4"}));
  // The new column starts ascending whatever the last one did: 0.1, 0.3, 0.5 and 1.25 seconds are
  // finds 3, 4, 1, 2. Sizes grow with the durations here, so the Size column below gives the same
  // order.
  ClickHeader(FindsModel::Duration);
  EXPECT_EQ(Column(FindsModel::Number), QStringList({"3", "4", "1", "2"})) << "by time, not text";
  ClickHeader(FindsModel::Size);
  EXPECT_EQ(Column(FindsModel::Number), QStringList({"3", "4", "1", "2"}));
  // Three finds share the verdict "ok", so only the first row is checked and nothing is asked
  // about the order among equals.
  ClickHeader(FindsModel::VerdictColumn);
  EXPECT_EQ(Column(FindsModel::VerdictColumn).first(), "ok");

  // The main window's selection follows the row, whatever the order.
  ClickHeader(FindsModel::Number);
  // The second click turns the numbers to descending order, which puts find 4 in row 0. The main
  // list counts from 0 and keeps file order, so selecting that row must give index 3 there, not 0.
  ClickHeader(FindsModel::Number);
  Table().selectRow(0);
  EXPECT_EQ(List().currentIndex(), 3);

  // Typed in capitals to show that the text filter ignores case: "AN" is found in "Mango". The
  // text is cleared before the verdict is chosen, so that each filter is seen working alone.
  QTest::keyClicks(&Child<QLineEdit>(Finds(), "FindsFilterText"), "AN");
  EXPECT_EQ(Column(FindsModel::Title), QStringList({"Mango"})) << "neither Zebra nor apple";
  EXPECT_EQ(Shown(), "1 of 4 shown");
  Child<QLineEdit>(Finds(), "FindsFilterText").clear();
  auto& verdict = Child<QComboBox>(Finds(), "FindsVerdict");
  verdict.setCurrentIndex(verdict.findText("truncated"));
  EXPECT_EQ(Column(FindsModel::Number), QStringList({"4"}));
  EXPECT_EQ(Shown(), "1 of 4 shown");
  // Entry 0 of the verdict box sets no restriction, so the four rows come back.
  verdict.setCurrentIndex(0);
  EXPECT_EQ(Shown(), "4 of 4 shown");
}

TEST_F(FindsWorkspaceTest, ArchiveMembersAreNamedAndPlacedReadablyAndFoundByTheirPaths) {
  OpenPak({{"sound/items/airout.wav", TitledTone(0.1, "air")},
           {"sound/rott/boom.wav", TitledTone(0.2, "boom")}});
  ASSERT_EQ(Table().model()->rowCount(), 2);
  EXPECT_EQ(Column(FindsModel::Name),
            QStringList({"sound/items/airout.wav", "sound/rott/boom.wav"}));
  EXPECT_EQ(Column(FindsModel::Where), QStringList({"pak0.pk3 \u203A sound/items/airout.wav",
                                                    "pak0.pk3 \u203A sound/rott/boom.wav"}));
  // The cell shows a readable place, while its tool tip holds the exact address. Slashes separate
  // the levels of an address, so those inside a member's name are written as %2F; the closing 0 is
  // the find's offset within the member.
  const QString address =
      Table().model()->index(0, FindsModel::Where).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(address.endsWith("/zip:sound%2Fitems%2Fairout.wav/0")) << address.toStdString();
  Table().selectRow(0);
  Action("FindsCopyAddress").trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), address)
      << "the exact address, as extract takes it";

  struct Case {
    const char* filter;
    QStringList names;
  };
  // The filter works on the text a user reads. "frott" must find nothing although the exact
  // address contains "%2Frott", which would match once case is ignored. The last case spans the
  // archive's name and the start of a path, as the Where column shows them.
  const Case cases[] = {
      {"items/", {"sound/items/airout.wav"}},
      {"/rott/", {"sound/rott/boom.wav"}},
      {"frott", {}},
      {"pak0.pk3 \u203A sound", {"sound/items/airout.wav", "sound/rott/boom.wav"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // The last filter contains a character outside ASCII, so the literal is converted as UTF-8.
    FilterText().setText(QString::fromUtf8(c.filter));
    EXPECT_EQ(Column(FindsModel::Name), c.names);
  }
}

TEST_F(FindsWorkspaceTest, SaveOffersTheFindsOwnNameInTheFolderSavedToLast) {
  const std::string pak = OpenPak({{"sound/items/airout.wav", TitledTone(0.1, "air")},
                                   {"sound/rott/boom", TitledTone(0.2, "boom")}});
  Table().selectRow(0);
  // Answers are queued before the action runs, because the dialog takes its answer while trigger()
  // is still in progress. An empty optional stands for a cancelled dialog; the name it offered is
  // recorded all the same, which the later steps use to look at offers without saving anything.
  dialogs.saveAnswers.push_back(QString::fromStdString(dir.Path("mine/air.wav")));
  // The folder must exist before the save writes into it. Only a save that was answered moves the
  // offered folder from the searched file's to "mine".
  std::filesystem::create_directory(dir.Path("mine"));
  Action("FindsSave").trigger();
  EXPECT_EQ(dialogs.saveOffered.back(), QString::fromStdString(dir.Path("airout.wav")))
      << "beside the searched file at first";
  // This member is called "boom" with no extension, so the offer has to add ".wav". The dialog is
  // cancelled, and the folder stays "mine" for the next offer.
  Table().selectRow(1);
  dialogs.saveAnswers.push_back(std::nullopt);
  Action("FindsSave").trigger();
  EXPECT_EQ(dialogs.saveOffered.back(), QString::fromStdString(dir.Path("mine/boom.wav")))
      << "the member's name with the format's extension, where the last one went";

  // A find of the file's own bytes has no name of its own: Save all's.
  Item("meCompressed").trigger();
  const std::string plain = dir.Write("plain.bin", Cat({Data(5, 0), TitledTone(0.1, "x")}));
  Open(plain);
  Table().selectRow(0);
  dialogs.saveAnswers.push_back(std::nullopt);
  Action("FindsSave").trigger();
  // The name is built from the file's name, the find's number in four digits and its offset: the
  // first find starts after five zero bytes, hence "0001-5". The folder is still the one saved to
  // last, though another file is open now.
  EXPECT_EQ(dialogs.saveOffered.back(), QString::fromStdString(dir.Path("mine/plain-0001-5.wav")));
  // The main window's Save offers the name chosen last, as it always has.
  dialogs.saveAnswers.push_back(std::nullopt);
  QTest::mouseClick(&Control("savebutton"), Qt::LeftButton);
  EXPECT_EQ(dialogs.saveOffered.back(), QString::fromStdString(dir.Path("mine/air.wav")));
}

TEST_F(FindsWorkspaceTest, SaveShownSavesTheRowsTheFilterShowsWithTheArchivesFoldersWhenAsked) {
  OpenPak({{"sound/items/airout.wav", TitledTone(0.1, "air")},
           {"sound/items/in.wav", TitledTone(0.1, "in")},
           {"sound/rott/boom.wav", TitledTone(0.2, "boom")}});
  // The filter leaves finds 1 and 2 of 3. The save below must take just these, so its summary
  // counts 2 of 2 and not 2 of 3.
  FilterText().setText("items/");
  ASSERT_EQ(Shown(), "2 of 3 shown");
  struct Case {
    bool keepFolders;
    const char* folder;
    std::vector<std::string> files;
  };
  // Without the archive's folders the files land side by side. With them, the target's top level
  // holds just "sound", and the files are looked for deeper down after the loop. File names carry
  // the archive's name and the find's number in both cases.
  const Case cases[] = {
      {false, "flat", {"pak0-0001-airout.wav", "pak0-0002-in.wav"}},
      {true, "kept", {"sound"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Triggering toggles the mark, so it is done only when the state differs from the one the case
    // wants.
    if (Action("FindsKeepFolders").isChecked() != c.keepFolders)
      Action("FindsKeepFolders").trigger();
    const std::string folder = dir.Path(c.folder);
    dialogs.folderAnswers.push_back(QString::fromStdString(folder));
    Action("FindsSaveShown").trigger();
    EXPECT_EQ(Listing(folder), c.files);
    EXPECT_EQ(dialogs.summaries.back(),
              QString::fromStdString("Saved 2 of 2 finds in " + folder + "."));
  }
  EXPECT_EQ(Listing(dir.Path("kept/sound/items")),
            std::vector<std::string>({"pak0-0001-airout.wav", "pak0-0002-in.wav"}));
  // The bytes are compared too: a file with the right name in the right folder could still hold
  // another member's sound.
  EXPECT_EQ(ReadAll(dir.Path("kept/sound/items/pak0-0002-in.wav")), TitledTone(0.1, "in"));
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FindsWorkspaceTest, GroupedTheFindsAreATreeOfContainersWithCountsThatFollowsTheFilter) {
  // Kept apart because its size is the offset of the second wave in bank.bin, which the tree shows
  // for find 4.
  const Data first = TitledTone(0.1, "a");
  OpenPak({{"sound/items/airout.wav", TitledTone(0.1, "air")},
           {"sound/rott/boom.wav", TitledTone(0.2, "boom")},
           {"bank.bin", Cat({first, TitledTone(0.1, "b")})}});
  ASSERT_EQ(List().count(), 4);
  auto& tree = Child<QTreeView>(Finds(), "FindsTree");
  // Flattens the tree into lines, depth first, with two spaces for each level, so that nesting,
  // order and counts can be compared as one list. The walk is a std::function because a plain
  // lambda could not call itself by name.
  const auto lines = [&] {
    QStringList text;
    const std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent,
                                                                  int depth) {
      for (int row = 0; row < tree.model()->rowCount(parent); ++row) {
        const QModelIndex index = tree.model()->index(row, 0, parent);
        text.append(QString(depth * 2, ' ') + index.data().toString());
        walk(index, depth + 1);
      }
    };
    walk({}, 0);
    return text;
  };
  EXPECT_FALSE(tree.isVisible()) << "the flat list at first";
  Action("FindsGrouped").trigger();
  EXPECT_TRUE(tree.isVisible());
  EXPECT_FALSE(Table().isVisible());
  // A container shows in brackets how many finds lie below it, so the archive's 4 is 1 + 1 + 2.
  // The lines of the finds give their number in the whole list and their offset inside their own
  // member; that is why find 3 is again at 0.
  EXPECT_EQ(lines(), QStringList({"pak0.pk3 (4)", "  sound/items/airout.wav (1)", "    1 at 0",
                                  "  sound/rott/boom.wav (1)", "    2 at 0", "  bank.bin (2)",
                                  "    3 at 0", QStringLiteral("    4 at %1").arg(first.size())}));
  // Read from the inside out: the archive is row 0 at the top, bank.bin is its row 2, and the
  // first find there is number 3, index 2 in the main list.
  tree.setCurrentIndex(
      tree.model()->index(0, 0, tree.model()->index(2, 0, tree.model()->index(0, 0))));
  EXPECT_EQ(List().currentIndex(), 2) << "the find picked in the tree is the one selected";
  FilterText().setText("items/");
  // Containers left without a matching find disappear, and the counts are those of the shown
  // finds: the archive falls from 4 to 1.
  EXPECT_EQ(lines(), QStringList({"pak0.pk3 (1)", "  sound/items/airout.wav (1)", "    1 at 0"}));
}

TEST_F(FindsWorkspaceTest, RowsAreCompactAndNoTextIsCut) {
  Data file;
  const Data wave = samples::ToneWave(440, 0.01, 8000);
  // With the titled tone below this makes 1000 finds, as many as the original search lists, so the
  // widest row is still in the table.
  for (int i = 0; i < 999; ++i) samples::Append(file, wave);
  // The last find, far below the rows measured first, has the widest texts.
  samples::Append(file, TitledTone(2.5, "A title longer than any header of the table"));
  // The window is shown before the file is opened, so the rows arrive in a table that is already
  // on screen.
  Item("me1p4").trigger();
  Open(dir.Write("many.bin", file));
  DescribeAll();
  // Compact means under 30 pixels, yet no lower than a line of the table's own font, or the text
  // would be cut in height.
  EXPECT_LT(Table().rowHeight(0), 30);
  EXPECT_GE(Table().rowHeight(0), Table().fontMetrics().height());
  // Offending cells are gathered instead of failing one by one, so a failure names the row, column
  // and text of each. A text counts as cut when its column is narrower than the width the font
  // needs for it.
  QStringList cut;
  for (int column = 0; column < FindsModel::ColumnCount; ++column) {
    for (int row = 0; row < Table().model()->rowCount(); ++row) {
      const QString text = Cell(row, column);
      if (Table().columnWidth(column) < Table().fontMetrics().horizontalAdvance(text))
        cut.append(QStringLiteral("row %1 column %2: %3").arg(row).arg(column).arg(text));
    }
  }
  EXPECT_EQ(cut, QStringList());
}

TEST_F(FindsWorkspaceTest, StopAndSpaceEndTheSoundTheRowAndCursorShowWhatPlays) {
  // The device records what is played to a file, which is compared with the decoded source later.
  // Real-time pace keeps the five-second tone running long enough to be stopped; the second tone
  // is short so that it can play to its end.
  DiskAudio device(dir.Path("long.raw"), DiskAudio::Pace::RealTime);
  const std::string slow = SoxTone(dir, "slow.wav", kPcm16, 8000, 1, "5");
  const std::string quick = SoxTone(dir, "quick.wav", kPcm16, 8000, 2, "0.05");
  Open(dir.Write("two.bin", Cat({ReadAll(slow), ReadAll(quick)})));
  Item("me1p4").trigger();
  EXPECT_FALSE(Action("FindsStop").isEnabled());
  Table().selectRow(0);
  // Space starts the selected row when nothing plays and stops the sound when something does. The
  // row's mark, the Stop action and the cursor must follow both times.
  Key(Qt::Key_Space);
  ASSERT_TRUE(Player().IsOpen());
  EXPECT_EQ(MarkedRows(), QList<int>({0}));
  EXPECT_TRUE(Action("FindsStop").isEnabled());
  // Waiting for the cursor to pass 0.01 shows that it moves and was not merely drawn at the start.
  // A missing cursor counts as 0, so the wait also covers the moment before it appears.
  PumpUntil([&] { return Picture().Cursor().value_or(0) > 0.01; });
  Key(Qt::Key_Space);
  EXPECT_FALSE(Player().IsOpen());
  EXPECT_TRUE(MarkedRows().isEmpty());
  EXPECT_FALSE(Picture().Cursor());

  Key(Qt::Key_Return);
  ASSERT_TRUE(Player().IsOpen());
  PumpUntil([&] { return Picture().Cursor().value_or(0) > 0.01; });
  Action("FindsStop").trigger();
  EXPECT_FALSE(Player().IsOpen());
  // Playback was stopped early, so the recording is compared with the beginning of the tone only.
  EXPECT_TRUE(PlayedSound(device.Played(), DecodedSamples(slow), Extent::Beginning));

  // A sound that plays to its end releases the device by itself.
  DiskAudio second(dir.Path("quick.raw"));
  Table().selectRow(1);
  EXPECT_EQ(Picture().Traces().size(), 2U) << "one trace per channel";
  Action("FindsPlay").trigger();
  EXPECT_EQ(MarkedRows(), QList<int>({1}));
  // Nothing stops the player here: the test waits until the device closes by itself, then checks
  // that the mark and the Stop action were reset as they are after a stop by hand.
  PumpUntil([&] { return !Player().IsOpen(); });
  EXPECT_TRUE(MarkedRows().isEmpty());
  EXPECT_FALSE(Action("FindsStop").isEnabled());
  EXPECT_TRUE(PlayedSound(second.Played(), DecodedSamples(quick), Extent::Whole));
}

TEST_F(FindsWorkspaceTest, PlayWithoutASoundOutputSaysSoAndWhy) {
  ScopedEnv env;
  // SDL reads this variable when it starts its audio, so it must be set before the first Play. A
  // driver name that does not exist makes opening the device fail even on a machine with sound.
  env.Set("SDL_AUDIODRIVER", "no-such-driver");
  Open(dir.Write("one.bin", TitledTone(0.1, "One")));
  Item("me1p4").trigger();
  Table().selectRow(0);
  Action("FindsPlay").trigger();
  EXPECT_FALSE(Player().IsOpen());
  ASSERT_EQ(dialogs.errors.size(), 1U);
  // The message has to carry three things: that there is no device, SDL's own reason naming the
  // driver, and the variable that can change the choice.
  const QString text = dialogs.errors[0].text;
  EXPECT_TRUE(text.contains("no audio device: ") && text.contains("no-such-driver"))
      << "the device's own error: " << text.toStdString();
  EXPECT_TRUE(text.contains("SDL_AUDIODRIVER may choose another")) << text.toStdString();

  // The main window's Play stays as it always was: silence without a word.
  Control("playbutton").setFocus();
  QTest::mouseClick(&Control("playbutton"), Qt::LeftButton);
  EXPECT_EQ(dialogs.errors.size(), 1U);
}

TEST_F(FindsWorkspaceTest, ItsKeysWorkWhereverTheFocusIsInIt) {
  Open(dir.Write("two.bin", Cat({TitledTone(0.1, "One"), TitledTone(0.1, "Two")})));
  Item("me1p4").trigger();
  Finds().activateWindow();
  // Activation is up to the window system and may come later than the call. Shortcuts belong to
  // the active window, so keys sent before it would not reach these actions.
  PumpUntil([&] { return QApplication::activeWindow() == &Finds(); });
  Table().selectRow(1);
  // Cleared so that the counts in the cases start from here. The cases run in order and build on
  // each other: Save and Open add one dialog parent each, and the Delete case expects still
  // exactly 2, which shows that it opened no dialog.
  dialogs.openOffered.clear();
  dialogs.parents.clear();
  // The script queues whatever answer the key's dialog will ask for, before the key is sent; done
  // then tells whether the key had its effect.
  struct Case {
    const char* what;
    QKeySequence keys;
    std::function<void()> script;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {"Ctrl+F filters", QKeySequence::Find, [] {}, [&] { return FilterText().hasFocus(); }},
      {"Ctrl+A selects every row", QKeySequence::SelectAll, [] {},
       [&] { return Table().selectionModel()->selectedRows().size() == 2; }},
      {"Ctrl+S saves", QKeySequence::Save, [&] { dialogs.saveAnswers.push_back(std::nullopt); },
       [&] { return dialogs.saveOffered.size() == 1; }},
      {"Ctrl+O opens", QKeySequence::Open, [&] { dialogs.openAnswers.push_back(std::nullopt); },
       [&] { return dialogs.openOffered.size() == 1 && dialogs.parents.back() == &Finds(); }},
      {"Delete does nothing", QKeySequence::Delete, [] {},
       [&] { return Table().model()->rowCount() == 2 && dialogs.parents.size() == 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ctrl+F moves the focus to the filter field, so each case puts it back on the table first.
    Table().setFocus();
    c.script();
    QTest::keySequence(&Table(), c.keys);
    EXPECT_TRUE(c.done());
  }
  EXPECT_EQ(List().count(), 2) << "the open cancelled: the list as it was";
}

TEST_F(FindsWorkspaceTest, ThePlayingTimeVolumeAndPreviewOnSelect) {
  const std::string tone = SoxTone(dir, "tone.wav", kPcm16, 8000, 1, "0.2");
  Open(dir.Write("two.bin", Cat({ReadAll(tone), TitledTone(5, "Long")})));
  Item("me1p4").trigger();
  const auto time = [&] { return Child<QLabel>(Finds(), "FindsTime").text(); };
  {
    DiskAudio device(dir.Path("half.raw"));
    // Half volume must reach the device as samples scaled by 0.5; the expected sound below is the
    // decoded tone with each sample halved.
    Child<QSlider>(Finds(), "FindsVolume").setValue(50);
    Table().selectRow(0);
    EXPECT_FALSE(Player().IsOpen()) << "no preview unless asked for";
    Action("FindsPlay").trigger();
    PumpUntil([&] { return !Player().IsOpen(); });
    std::vector<float> half = DecodedSamples(tone);
    for (float& sample : half) sample *= 0.5f;
    EXPECT_TRUE(PlayedSound(device.Played(), half, Extent::Whole));
  }
  // Real-time pace again: the five-second find must still be playing while its time is read.
  DiskAudio device(dir.Path("long.raw"), DiskAudio::Pace::RealTime);
  EXPECT_FALSE(Action("FindsPreview").isChecked());
  Action("FindsPreview").trigger();
  Table().selectRow(1);
  ASSERT_TRUE(Player().IsOpen()) << "the row plays as it is selected";
  EXPECT_EQ(MarkedRows(), QList<int>({1}));
  // The label is empty until playing begins and then starts at zero, so the wait ends at the first
  // time above zero.
  PumpUntil([&] { return !time().isEmpty() && !time().startsWith("0:00.000"); });
  // Elapsed time over total length. The pattern accepts elapsed times below one second, so it is
  // checked right after the time first moves.
  EXPECT_TRUE(QRegularExpression("^0:00\\.\\d{3} / 0:05\\.000$").match(time()).hasMatch())
      << time().toStdString();
  Action("FindsStop").trigger();
  EXPECT_EQ(time(), "");
}

TEST_F(FindsWorkspaceTest, AShortFindIsDrawnAsALineThroughItsSamples) {
  // 200 frames of 8 bits, fewer than the picture has pixels.
  const std::string tone =
      SoxTone(dir, "tone.wav", {"-e", "unsigned", "-b", "8"}, 8000, 1, "0.025");
  Open(dir.Write("one.bin", ReadAll(tone)));
  Item("me1p4").trigger();
  Table().selectRow(0);
  ASSERT_EQ(Picture().Traces().size(), 1U);
  // The test's premise: with at least as many samples as pixel columns, neighbouring columns would
  // touch without any joining line, and the check would prove nothing.
  ASSERT_LT(Picture().Traces()[0].size(), static_cast<std::size_t>(Picture().width()));
  const QImage image = const_cast<WaveformView&>(Picture()).grab().toImage();
  // The trace is recognised by the palette's highlight colour, and only pixels of exactly this
  // colour count as ink.
  const QRgb ink = Picture().palette().highlight().color().rgb();
  // Each pixel column's inked rows; a line leaves no gap to the next column.
  std::vector<std::pair<int, int>> spans;
  for (int x = 0; x < image.width(); ++x) {
    // The bounds start crossed over, so a column without ink keeps bottom at -1 and can be told
    // from an inked one.
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixel(x, y) == ink) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    // Blank columns before the first ink are left out, blank ones after it are kept as (-1, -1),
    // and those at the end are removed once the loop is done. What remains is the drawn stretch,
    // in which a blank column can only be a break in the line.
    if (bottom >= 0)
      spans.emplace_back(top, bottom);
    else if (!spans.empty())
      spans.emplace_back(-1, -1);
  }
  while (!spans.empty() && spans.back().first < 0) spans.pop_back();
  // Makes sure a good part of the picture was drawn; an empty or tiny trace would have no gaps
  // either.
  ASSERT_GT(spans.size(), image.width() / 2U);
  int gaps = 0;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    const auto [top, bottom] = spans[i];
    const auto [lastTop, lastBottom] = spans[i - 1];
    // Two neighbouring columns join when their inked rows overlap or touch. After a column inked
    // from row 10 to 12, a top of 13 still touches and 14 is a gap; going upwards, a bottom of 9
    // touches and 8 is a gap.
    if (top < 0 || top > lastBottom + 1 || bottom < lastTop - 1) ++gaps;
  }
  EXPECT_EQ(gaps, 0);
}

TEST_F(FindsWorkspaceTest, AClickOnThePicturePlaysTheFindFromThere) {
  DiskAudio device(dir.Path("device.raw"));
  const std::string tone = SoxTone(dir, "tone.wav", kPcm16, 8000, 1, "1");
  Open(dir.Write("one.bin", Cat({samples::JunkBytes(7, 2), ReadAll(tone)})));
  Item("me1p4").trigger();
  // A third of the way in, far enough from both ends that playing from the start would not match
  // the expected sound.
  const int x = Picture().width() / 3;
  QTest::mouseClick(const_cast<WaveformView*>(&Picture()), Qt::LeftButton, {},
                    {x, Picture().height() / 2});
  ASSERT_TRUE(Player().IsOpen());
  EXPECT_EQ(MarkedRows(), QList<int>({0}));
  PumpUntil([&] { return !Player().IsOpen(); });
  const std::vector<float> decoded = DecodedSamples(tone);
  // The tone lasts one second at 8000 frames, so the clicked share of the width gives the first
  // frame. In a picture 600 pixels wide, x is 200 and playing starts at 200 / 600 * 8000, rounded
  // to 2667. The recording must be the rest of the tone, to the end and with nothing before it.
  const auto from = std::llround(static_cast<double>(x) / Picture().width() * 8000);
  EXPECT_TRUE(PlayedSound(
      device.Played(), std::vector<float>(decoded.begin() + from, decoded.end()), Extent::Whole));
}

TEST_F(FindsWorkspaceTest, CloseAndOpenStopTheSound) {
  DiskAudio device(dir.Path("device.raw"), DiskAudio::Pace::RealTime);
  const std::string path = dir.Write("one.bin", TitledTone(5, "Long"));
  // The first item closes the file, the second opens another. No row is selected here by hand,
  // because opening a file already selects its first find.
  for (const char* item : {"me1p2", "me1p1"}) {
    SCOPED_TRACE(item);
    Open(path);
    Item("me1p4").trigger();
    Action("FindsPlay").trigger();
    ASSERT_TRUE(Player().IsOpen());
    // Only Open asks for a file. Its dialog is cancelled, and the sound must stop even so.
    if (std::string(item) == "me1p1") dialogs.openAnswers.push_back(std::nullopt);
    Item(item).trigger();
    EXPECT_FALSE(Player().IsOpen());
  }
}

TEST_F(FindsWorkspaceTest, ANewSearchStartsAfreshAndOffersNothingWhileItRuns) {
  Open(dir.Write("first.bin", Cat({TitledTone(0.1, "One"), TitledTone(0.1, "Two")})));
  Item("me1p4").trigger();
  DescribeAll();
  auto& verdict = Child<QComboBox>(Finds(), "FindsVerdict");
  // Both filters are set so that they leave nothing, 0 of 2, which makes any filter that survived
  // the next Open visible in the results.
  verdict.setCurrentIndex(verdict.findText("truncated"));
  QTest::keyClicks(&Child<QLineEdit>(Finds(), "FindsFilterText"), "One");
  Table().selectRow(0);
  ASSERT_EQ(Shown(), "0 of 2 shown");

  // What the window offers in the middle of a search. The starting values are the opposite of what
  // is expected, so a field left unset would fail the checks.
  struct During {
    int rows = -1;
    bool play = true, save = true, saveAll = true, copy = true;
    QString status;
  };
  std::optional<During> during;
  // Open does not return until the search is over, but it lets events through. A zero timer set
  // beforehand therefore fires during the search and takes the snapshot; has_value() below
  // confirms that it did.
  QTimer::singleShot(0, [&] {
    during = During{Table().model()->rowCount(),
                    Action("FindsPlay").isEnabled(),
                    Action("FindsSave").isEnabled(),
                    Action("FindsSaveAll").isEnabled(),
                    Action("FindsCopyAddress").isEnabled(),
                    Child<QLabel>(Finds(), "FindsStatus").text()};
  });
  const std::string second =
      dir.Write("second.bin", Cat({TitledTone(0.1, "A"), TitledTone(0.1, "B"), TitledTone(0.1, "C"),
                                   TitledTone(0.1, "D")}));
  Open(second);
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(during->rows, 0) << "the last file's finds are gone while the next is searched";
  EXPECT_FALSE(during->play || during->save || during->saveAll || during->copy);
  EXPECT_TRUE(during->status.startsWith("Searching ")) << during->status.toStdString();
  EXPECT_EQ(Shown(), "4 of 4 shown") << "no filter carried over";
  EXPECT_EQ(Child<QLineEdit>(Finds(), "FindsFilterText").text(), "");
  EXPECT_EQ(verdict.currentIndex(), 0);
  EXPECT_EQ(Child<QComboBox>(Finds(), "FindsFormat").currentIndex(), 0);
  EXPECT_EQ(Table().selectionModel()->selectedRows().size(), 1) << "the new list's first find";
  EXPECT_EQ(Table().currentIndex().row(), 0);
}

TEST_F(FindsWorkspaceTest, EscAndTheCloseBoxStopTheSoundTheWindowPlays) {
  DiskAudio device(dir.Path("device.raw"), DiskAudio::Pace::RealTime);
  Open(dir.Write("long.bin", TitledTone(5, "Long")));
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc);
    // The pass before closed the window, so each pass shows it again. Esc is tried first, then the
    // close box.
    Item("me1p4").trigger();
    Table().selectRow(0);
    Action("FindsPlay").trigger();
    ASSERT_TRUE(Player().IsOpen());
    if (esc) {
      Table().setFocus();
      Key(Qt::Key_Escape);
    } else {
      Finds().close();
    }
    EXPECT_FALSE(Finds().isVisible());
    EXPECT_FALSE(Player().IsOpen()) << "the device is released: the recording stops growing";
    EXPECT_TRUE(MarkedRows().isEmpty());
  }
}

TEST_F(FindsWorkspaceTest, ItsDialogsAndBoxesOpenOverItTheMainWindowsOverTheMainWindow) {
  Open(dir.Write("two.bin", Cat({TitledTone(0.1, "One"), TitledTone(0.1, "Two")})));
  Item("me1p4").trigger();
  Table().selectRow(0);
  dialogs.parents.clear();
  // The folder is missing, so the write fails and the error box follows the save dialog.
  dialogs.saveAnswers.push_back(QString::fromStdString(dir.Path("no-such-folder/one.wav")));
  Action("FindsSave").trigger();  // the save dialog, then the error box
  dialogs.folderAnswers.push_back(QString::fromStdString(dir.Path("all")));
  Action("FindsSaveAll").trigger();  // the folder dialog, then the summary
  ASSERT_EQ(dialogs.errors.size(), 1U);
  // Four windows were opened in all: save dialog, error box, folder dialog and summary. Each must
  // have the Finds window as its parent, or it could open behind it.
  EXPECT_EQ(dialogs.parents, std::vector<QWidget*>(4, &Finds()));

  dialogs.parents.clear();
  dialogs.saveAnswers.push_back(std::nullopt);
  QTest::mouseClick(&Control("savebutton"), Qt::LeftButton);
  dialogs.folderAnswers.push_back(std::nullopt);
  Item("meSaveAll").trigger();
  // The same commands given from the main window, both cancelled, so two dialogs and no message
  // box; these belong to the main window even though the Finds window is still open.
  EXPECT_EQ(dialogs.parents, std::vector<QWidget*>(2, &program.Form1()));
}

TEST_F(FindsWorkspaceTest, ASavedFindIsMarkedWithItsPathAndEscClosesTheWindow) {
  Open(dir.Write("two.bin", Cat({TitledTone(0.1, "One"), TitledTone(0.1, "Two")})));
  Item("me1p4").trigger();
  Table().selectRow(1);
  const std::string saved = dir.Path("two.wav");
  dialogs.saveAnswers.push_back(QString::fromStdString(saved));
  Action("FindsSave").trigger();
  EXPECT_EQ(ReadAll(saved), TitledTone(0.1, "Two"));
  // Only the row that was saved gets the tick, and its tool tip tells where the file went.
  EXPECT_EQ(Column(FindsModel::Saved), QStringList({"", "\u2713"}));
  EXPECT_EQ(Table().model()->index(1, FindsModel::Saved).data(Qt::ToolTipRole).toString(),
            QString::fromStdString(saved));
  EXPECT_TRUE(dialogs.errors.empty());

  Action("FindsCopyAddress").trigger();
  // For a find in the file's own bytes the readable place and the exact address are the same text,
  // unlike finds inside an archive.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Cell(1, FindsModel::Where));

  Finds().activateWindow();
  Table().setFocus();
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Finds().isVisible());
}

TEST_F(FindsWorkspaceTest, SaveSelectedWritesThePickedRowsUnderTheNamesOfExtractAll) {
  const std::string path = dir.Write(
      "three.bin", Cat({TitledTone(0.1, "c"), TitledTone(0.1, "a"), TitledTone(0.1, "b")}));
  Open(path);
  Item("me1p4").trigger();
  DescribeAll();
  ClickHeader(FindsModel::Title);  // a, b, c: finds 2, 3, 1
  // visualRect gives positions within the viewport, so the clicks go to the viewport and not to
  // the table, whose headers would shift them.
  const auto rowCentre = [&](int row) {
    return Table().visualRect(Table().model()->index(row, FindsModel::Title)).center();
  };
  // A plain click picks row 0, find 2; with Ctrl held, the second click adds row 2, find 1, and
  // leaves the row between them out.
  QTest::mouseClick(Table().viewport(), Qt::LeftButton, {}, rowCentre(0));
  QTest::mouseClick(Table().viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
  const std::string folder = dir.Path("picked");
  dialogs.folderAnswers.push_back(QString::fromStdString(folder));
  ASSERT_TRUE(Action("FindsSaveSelected").isEnabled());
  Action("FindsSaveSelected").trigger();
  const auto& waves = program.State().Waves;
  // The names follow the finds' numbers in the file, not the rows as sorted: finds 1 and 2 were
  // picked in rows 2 and 0. Wave positions are counted from 1 here.
  const std::vector<std::string> expected = {FindFileName(path, 1, waves.WavePositions(1)),
                                             FindFileName(path, 2, waves.WavePositions(2))};
  EXPECT_EQ(Listing(folder), expected);
  EXPECT_EQ(ReadAll(folder + "/" + expected[1]), TitledTone(0.1, "a"));
  // Read in the sorted order, so the ticks stand in rows 0 and 2, the two that were clicked.
  EXPECT_EQ(Column(FindsModel::Saved), QStringList({"\u2713", "", "\u2713"}));
  EXPECT_EQ(dialogs.summaries,
            QStringList({QString::fromStdString("Saved 2 of 2 finds in " + folder + ".")}));
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FindsWorkspaceTest, ATruncatedFindIsPicturedToItsRealLength) {
  const Data whole = samples::ToneWave(440, 0.3, 8000);  // 4800 bytes of data
  // The second wave keeps 3600 of its 4800 data bytes, so the part present is 3600 / 4800 = 0.75.
  // The whole one comes first and is selected on opening, which gives 1.0.
  Open(dir.Write("cut.bin", Cat({whole, Data(whole.begin(), whole.end() - 1200)})));
  Item("me1p4").trigger();
  EXPECT_EQ(Picture().Present(), 1.0);
  Table().selectRow(1);
  ASSERT_FALSE(Picture().Traces().empty()) << Picture().Reason().toStdString();
  EXPECT_DOUBLE_EQ(Picture().Present(), 0.75);
}

TEST_F(FindsWorkspaceTest, TheWindowOpensInsideTheScreensAvailableArea) {
  Item("me1p4").trigger();
  const QRect area = program.Form1().screen()->availableGeometry();
  // The frame is measured with its title bar and borders, and against the available area, which
  // leaves out panels and the like.
  EXPECT_TRUE(area.contains(Finds().frameGeometry()))
      << Finds().frameGeometry().x() << "," << Finds().frameGeometry().y() << " "
      << Finds().frameGeometry().width() << "x" << Finds().frameGeometry().height() << " in "
      << area.width() << "x" << area.height();
}

TEST_F(FindsWorkspaceTest, TheStatusLineSaysWhenTheListIsNotTheWholeStoryAndOffersAWiderSearch) {
  Item("me1p4").trigger();
  const auto status = [&] { return Child<QLabel>(Finds(), "FindsStatus").text(); };
  auto& wider = Child<QPushButton>(Finds(), "FindsSearchWithoutLimits");
  // isVisibleTo asks about the button within the Finds window, so the answer does not depend on
  // whether the window itself is on screen.
  const auto offered = [&] { return wider.isVisibleTo(&Finds()) && wider.isEnabled(); };
  EXPECT_EQ(status(), "");
  EXPECT_FALSE(offered());

  Data file;
  const Data wave = samples::ToneWave(440, 0.001, 8000);
  // 1100 finds are a hundred more than the original search lists, so the status has to give both
  // numbers and offer the search without limits.
  for (int i = 0; i < 1100; ++i) samples::Append(file, wave);
  const std::string many = dir.Write("many.bin", file);
  Open(many);
  EXPECT_EQ(status(),
            QString::fromStdString(many) + " \u2014 original search: 1000 listed of 1100 found");
  ASSERT_TRUE(offered());
  wider.click();
  EXPECT_EQ(status(),
            QString::fromStdString(many) + " \u2014 original search without limits: 1100 found");
  EXPECT_FALSE(offered());
  EXPECT_EQ(List().count(), 1100);
  EXPECT_EQ(Label(program.Form1(), "Label4").text(), "1100");
  ASSERT_EQ(Table().model()->rowCount(), 1100);
  // The waves lie back to back, so the find in row 1099 starts after 1099 whole waves.
  EXPECT_EQ(Cell(1099, FindsModel::Where), QString::number(1099 * wave.size()));
  // Beyond the table's thousand, a find saves as every other.
  Save(1049, dir.Path("1050.wav"));
  EXPECT_EQ(ReadAll(dir.Path("1050.wav")), wave);

  // The search window's Stop is clicked by a zero timer while Open is still searching. How far the
  // search gets is left to timing, so only the start and end of the status are checked.
  QTimer::singleShot(0, [&] { Child<QPushButton>(program.Form3(), "stop_button").click(); });
  Open(many, SearchMethod::Alternate);
  EXPECT_TRUE(status().startsWith(QString::fromStdString(many) + " \u2014 alternate search: "));
  EXPECT_TRUE(status().endsWith("; stopped \u2014 the list is partial")) << status().toStdString();
  EXPECT_FALSE(offered()) << "nothing left out that a wider search would list";

  // A sparse file: 3 GiB that take no room.
  const std::string huge = dir.Write("huge.bin", wave);
  // 3 GiB is above the 2 GiB at which the classic search refuses a file. The one wave at the start
  // is there for the search without limits to find.
  std::filesystem::resize_file(huge, std::uintmax_t{3} << 30);
  Open(huge);
  EXPECT_EQ(dialogs.errors.size(), 1U);
  EXPECT_EQ(status(), QString::fromStdString(huge) +
                          " \u2014 original search: the file is 3.0 GiB: the classic search "
                          "reads files below 2 GiB");
  EXPECT_EQ(Table().model()->rowCount(), 0);
  ASSERT_TRUE(offered());
  wider.click();
  EXPECT_EQ(status(),
            QString::fromStdString(huge) + " \u2014 original search without limits: 1 found");
  EXPECT_EQ(Column(FindsModel::Where), QStringList({"0"}));
  // Still the one error from the refused search: the wider search that followed raised none.
  EXPECT_EQ(dialogs.errors.size(), 1U);

  Item("me1p2").trigger();
  EXPECT_EQ(status(), "");
}

TEST_F(FindsWorkspaceTest, TheStatusLineSaysWhenTheFileChangedSizeDuringTheSearch) {
  // A wave whose body spans 16 MiB, then a header: the file is cut once the
  // first block, with the first find, has been read.
  const Data body(16 << 20, 'x');
  const std::string file =
      dir.Write("cut.bin", Cat({samples::RiffChunk("WAVE", body), samples::RiffChunk("WAVE", {})}));
  // Taken before the search, as the status has to name the size the file had at its start.
  const auto size = std::filesystem::file_size(file);
  {
    // At the second read the file is cut to 1 MiB, 1048576 bytes. The first wave's header has been
    // read by then and stays listed; the second header is gone. The hook lasts until the end of
    // the block, and Changed() confirms that it fired.
    const ChangeAtCall cut(ChangeAtCall::Call::Read, 2,
                           [&] { std::filesystem::resize_file(file, 1 << 20); });
    Open(file);
    EXPECT_TRUE(cut.Changed());
  }
  // The window is opened only after the search, so this also shows that its status line reports a
  // search made before it was shown.
  Item("me1p4").trigger();
  EXPECT_EQ(Child<QLabel>(Finds(), "FindsStatus").text(),
            QString::fromStdString(file) +
                QStringLiteral(" \u2014 original search: 1 found; the file shrank from %1 to "
                               "1048576 bytes during the search \u2014 the list may be partial")
                    .arg(size));
}

TEST_F(FindsWorkspaceTest, WithAllSoundFormatsEachFindIsListedPlayedAndSavedInItsFormat) {
  const std::string aiff = SoxTone(dir, "tone.aiff", {"-b", "16"}, 8000, 1, "0.2");
  const std::string au = SoxTone(dir, "tone.au", {"-e", "signed", "-b", "16"}, 8000, 2, "0.1");
  const std::string wav = SoxTone(dir, "tone.wav", kPcm16, 8000, 1, "0.1");
  // A wave whose data size a crashed recorder left at 0xFFFFFFFF.
  Data broken = ReadAll(wav);
  const auto data =
      std::search(broken.begin(), broken.end(), std::begin("data"), std::begin("data") + 4);
  ASSERT_NE(data, broken.end());
  // The four bytes after a chunk's id hold its size, so this overwrites the size and leaves the
  // samples alone.
  std::fill(data + 4, data + 8, 0xFF);
  // Two stretches of junk put the AIFF at offset 5 and leave 3 bytes before the AU; the two waves
  // follow it directly. The offsets worked out near the end of the test rely on this layout.
  const std::string path =
      dir.Write("mixed.bin", Cat({samples::JunkBytes(5, 1), ReadAll(aiff), samples::JunkBytes(3, 2),
                                  ReadAll(au), ReadAll(wav), broken}));

  Item("meFormats").trigger();
  ASSERT_TRUE(Item("meFormats").isChecked());
  Open(path);
  ASSERT_EQ(List().count(), 4);
  Item("me1p4").trigger();
  DescribeAll();
  const QStringList formats = Column(FindsModel::Format);
  ASSERT_EQ(formats.size(), 4);
  EXPECT_TRUE(formats[0].startsWith("aiff: ")) << formats[0].toStdString();
  EXPECT_TRUE(formats[1].startsWith("au: ")) << formats[1].toStdString();
  EXPECT_TRUE(formats[2].startsWith("wave: ")) << formats[2].toStdString();
  EXPECT_EQ(Column(FindsModel::Duration)[0], "0:00.200");
  auto& format = Child<QComboBox>(Finds(), "FindsFormat");
  // The format filter knows "wave" as a name of its own and keeps finds 3 and 4, the sound one and
  // the broken one.
  format.setCurrentIndex(format.findText("wave"));
  EXPECT_EQ(Column(FindsModel::Number), QStringList({"3", "4"}));
  EXPECT_EQ(Shown(), "2 of 4 shown");
  format.setCurrentIndex(0);
  EXPECT_TRUE(Child<QLabel>(Finds(), "FindsStatus")
                  .text()
                  .endsWith(" \u2014 original search for all sound formats: 4 found"));

  {
    DiskAudio device(dir.Path("device.raw"));
    Table().selectRow(0);
    EXPECT_EQ(Picture().Traces().size(), 1U) << Picture().Reason().toStdString();
    Action("FindsPlay").trigger();
    ASSERT_TRUE(Player().IsOpen()) << "an AIFF find plays";
    PumpUntil([&] { return !Player().IsOpen(); });
    EXPECT_TRUE(PlayedSound(device.Played(), DecodedSamples(aiff), Extent::Whole));
  }

  // Save offers the find's format and gives a name without one its extension.
  Table().selectRow(1);
  EXPECT_FALSE(Action("FindsSaveRepaired").isEnabled()) << "an AU find is saved as it is";
  dialogs.saveAnswers.push_back(QString::fromStdString(dir.Path("saved")));
  Action("FindsSave").trigger();
  EXPECT_EQ(dialogs.saveExtensions.back(), "au");
  EXPECT_EQ(ReadAll(dir.Path("saved.au")), ReadAll(au));

  // The repaired copy of the fourth find must decode to the same samples as the wave it was made
  // from, although its data size was overwritten.
  Table().selectRow(3);
  ASSERT_TRUE(Action("FindsSaveRepaired").isEnabled());
  dialogs.saveAnswers.push_back(QString::fromStdString(dir.Path("fixed")));
  Action("FindsSaveRepaired").trigger();
  EXPECT_EQ(dialogs.saveExtensions.back(), "wav");
  EXPECT_EQ(DecodedSamples(dir.Path("fixed.wav")), DecodedSamples(wav));

  const std::string folder = dir.Path("all");
  dialogs.folderAnswers.push_back(QString::fromStdString(folder));
  Action("FindsSaveAll").trigger();
  // Each find starts where the one before it ends, plus the 3 bytes of junk before the AU. The
  // names below contain these offsets, and each find keeps its own format's extension.
  const std::int64_t aiffAt = 5;
  const std::int64_t auAt = aiffAt + static_cast<std::int64_t>(ReadAll(aiff).size()) + 3;
  const std::int64_t wavAt = auAt + static_cast<std::int64_t>(ReadAll(au).size());
  const std::int64_t brokenAt = wavAt + static_cast<std::int64_t>(ReadAll(wav).size());
  EXPECT_EQ(Listing(folder),
            std::vector<std::string>(
                {FindFileName(path, 1, aiffAt, ".aiff"), FindFileName(path, 2, auAt, ".au"),
                 FindFileName(path, 3, wavAt, ".wav"), FindFileName(path, 4, brokenAt, ".wav")}));
  EXPECT_EQ(ReadAll(folder + "/" + FindFileName(path, 1, aiffAt, ".aiff")), ReadAll(aiff));
  EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().text.toStdString();

  // Unmarked, the next Open lists waves as the table always has.
  Item("meFormats").trigger();
  Open(path);
  // Only the two waves are left; the AIFF and the AU are no longer looked for, and the format text
  // loses its "wave: " prefix.
  EXPECT_EQ(List().count(), 2);
  EXPECT_FALSE(Column(FindsModel::Format)[0].startsWith("wave: "));
}

TEST_F(FindsWorkspaceTest, InsideCompressedDataAFindIsListedByItsAddressPlayedAndSaved) {
  const std::string wav = SoxTone(dir, "tone.wav", kPcm16, 8000, 1, "0.1");
  const auto gzip = RunProgram("/bin/sh", {"-c", "gzip -c '" + wav + "' > '" + wav + ".gz'"});
  ASSERT_EQ(gzip.status, 0) << gzip.err;
  const std::string path =
      dir.Write("pack.bin", Cat({samples::JunkBytes(9, 1), ReadAll(wav + ".gz")}));

  Item("meCompressed").trigger();
  Open(path);
  ASSERT_EQ(List().count(), 1);
  Item("me1p4").trigger();
  DescribeAll();
  EXPECT_EQ(Cell(0, FindsModel::Where), "pack.bin \u203A gzip at 9");
  // The address reads from the outside in: the gzip stream starts at byte 9 of the file, after the
  // junk, and the find at byte 0 of what it decodes to.
  EXPECT_EQ(Table().model()->index(0, FindsModel::Where).data(Qt::ToolTipRole), "9/gzip/0")
      << "the exact address";
  EXPECT_TRUE(
      Child<QLabel>(Finds(), "FindsStatus")
          .text()
          .endsWith(" \u2014 original search without limits inside compressed data: 1 found"));
  Table().selectRow(0);
  // A find inside compressed data has no picture and cannot be saved repaired, yet it plays and
  // saves, and the saved bytes are the wave as it was before compression.
  EXPECT_TRUE(Picture().Traces().empty());
  EXPECT_FALSE(Action("FindsSaveRepaired").isEnabled());
  {
    DiskAudio device(dir.Path("device.raw"));
    Action("FindsPlay").trigger();
    ASSERT_TRUE(Player().IsOpen());
    PumpUntil([&] { return !Player().IsOpen(); });
    EXPECT_TRUE(PlayedSound(device.Played(), DecodedSamples(wav), Extent::Whole));
  }
  dialogs.saveAnswers.push_back(QString::fromStdString(dir.Path("saved.wav")));
  Action("FindsSave").trigger();
  EXPECT_EQ(ReadAll(dir.Path("saved.wav")), ReadAll(wav));
  Action("FindsCopyAddress").trigger();
  // The copied text is the exact address from the tool tip, not the readable place in the cell.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "9/gzip/0");
  EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().text.toStdString();
}

TEST_F(FindsWorkspaceTest, ASearchInsideCompressedDataSaysHowFarItIsAndStopsWhileItDecodes) {
  // 256 MiB of zeros in some 250 KiB: decoding them takes a good while.
  const std::string zeros = dir.Path("zeros.gz");
  const auto gzip =
      RunProgram("/bin/sh", {"-c", "head -c 256M /dev/zero | gzip -c > '" + zeros + "'"});
  ASSERT_EQ(gzip.status, 0) << gzip.err;
  const std::string path = dir.Write("pack.bin", Cat({samples::JunkBytes(9, 1), ReadAll(zeros)}));
  // Formatted with the default locale, so that the expected text does not depend on the machine's
  // settings.
  const QString size = QLocale().formattedDataSize(static_cast<qint64>(9 + ReadAll(zeros).size()));

  Item("meCompressed").trigger();
  int ticks = 0;
  QString shown;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The decode lets events through: the third look clicks Stop.
    if (++ticks != 3) return;
    const QLabel& progress = Child<QLabel>(program.Form3(), "SearchingProgress");
    // The text is taken just before Stop, and only if the label can be seen; a hidden one leaves
    // shown empty and fails the comparison below.
    if (progress.isVisible()) shown = progress.text();
    QTest::mouseClick(&Child<QPushButton>(program.Form3(), "stop_button"), Qt::LeftButton);
  });
  // With an interval of zero the timer fires whenever events are processed, so the ticks count how
  // often the search lets them through.
  timer.start(0);
  Open(path);
  timer.stop();
  EXPECT_GE(ticks, 3) << "events ran while the stream was decoded";
  // Both sizes are the same because the small compressed file has been read to its end while its
  // one stream is still decoding.
  EXPECT_EQ(shown, size + " of " + size + ", 1 stream")
      << "the whole file was read, its stream searched as it decodes";
  Item("me1p4").trigger();
  EXPECT_TRUE(Child<QLabel>(Finds(), "FindsStatus").text().contains("stopped"))
      << Child<QLabel>(Finds(), "FindsStatus").text().toStdString();

  // Without either mark, the Searching window is as it always was.
  Item("meCompressed").trigger();
  Open(path);
  // The search window is hidden again once Open returns, so the label is asked whether it would
  // show if that window did.
  EXPECT_FALSE(Child<QLabel>(program.Form3(), "SearchingProgress").isVisibleTo(&program.Form3()));
}

}  // namespace
}  // namespace tolvane::testing
