// The Finds window: its table after a search and after File > Close, the
// selection shared with the main window's list, Enter and double-click as
// Play, the picture, and details that come in steps.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "samples/wave_builder.h"
#include "support/sound_check.h"
#include "support/ui_program.h"
#include "ui/workspace/finds_model.h"
#include "ui/workspace/waveform_view.h"

namespace tolvane::testing {
namespace {

using Data = std::vector<std::uint8_t>;

// The fixture finds the window and its parts by object name below the main form and reads cells
// through the table's model, as the view does. A search fills the rows at once, but their details
// arrive later from the event loop, so a test that reads a verdict calls DescribeAll first.
// OpenMixed supplies a file with three known finds and keeps the first one's bytes in tone for
// comparison.
class FindsTest : public UiProgram {
 protected:
  QWidget& Finds() { return Child<QWidget>(program.Form1(), "Finds"); }
  QTableView& Table() { return Child<QTableView>(Finds(), "FindsTable"); }
  const WaveformView& Picture() { return Child<WaveformView>(Finds(), "Waveform"); }
  QString Cell(int row, int column) {
    return Table().model()->index(row, column).data().toString();
  }
  QString Tip(int row) { return Table().model()->index(row, 0).data(Qt::ToolTipRole).toString(); }
  /// Lets the window describe its finds in its steps, until it is done.
  void DescribeAll() {
    // The last row's verdict serves as the sign of completion: it reads "…" until that row has
    // been described. The bound on the steps makes a window that never finishes fail the checks
    // that follow instead of hanging the test.
    for (int step = 0; step < 10000 &&
                       Cell(Table().model()->rowCount() - 1, FindsModel::VerdictColumn) == "\u2026";
         ++step) {
      QCoreApplication::processEvents();
    }
    // One more round handles events that the last step may have left in the queue.
    QCoreApplication::processEvents();
  }
  /// Opens a file of the tone, an AVI, and a tone with a tone inside.
  std::string OpenMixed() {
    const Data inner = samples::ToneWave(660, 0.1, 8000);
    // An 8-bit mono wave whose sample data is the complete inner wave file, header included. The
    // outer one is therefore a valid sound in itself, and the search reports both: find 2
    // containing find 3.
    const Data outer = samples::RiffChunk(
        "WAVE",
        Cat({Bytes("fmt "), Le32(16), Le16(1), Le16(1), Le32(8000), Le32(8000), Le16(1), Le16(8),
             Bytes("data"), Le32(static_cast<std::int32_t>(inner.size())), inner}));
    tone = samples::ToneWave(440, 0.2, 8000);
    // The junk puts the first tone at offset 11, the value expected in the Where column. The order
    // in the file also fixes the rows: the tone is row 0, the outer wave row 1 and the inner wave
    // row 2.
    const std::string path = dir.Write(
        "mixed.bin",
        Cat({samples::JunkBytes(11, 1), tone, samples::RiffChunk("AVI ", Data(40, 0)), outer}));
    Open(path, SearchMethod::Original);
    return path;
  }
  Data tone;
};

TEST_F(FindsTest, ListsWhatEachFindIsAndEmptiesOnClose) {
  // Opened before any file, to see the empty state that closing the file must bring back.
  Item("me1p4").trigger();
  EXPECT_TRUE(Finds().isVisible());
  EXPECT_EQ(Finds().windowTitle(), "Finds");
  EXPECT_EQ(Table().model()->rowCount(), 0);
  EXPECT_EQ(Picture().Reason(), "No find selected.");

  OpenMixed();
  ASSERT_EQ(List().count(), 3);  // the original search finds no AVI
  ASSERT_EQ(Table().model()->rowCount(), 3);
  DescribeAll();
  QStringList headers;
  for (int c = 0; c < FindsModel::ColumnCount; ++c)
    headers.append(Table().model()->headerData(c, Qt::Horizontal).toString());
  EXPECT_EQ(headers, QStringList({"Number", "Name", "Where", "Size", "Format", "Duration", "Title",
                                  "Verdict", "Saved"}));
  QStringList first;
  for (int c = 0; c < FindsModel::ColumnCount; ++c) first.append(Cell(0, c));
  // Size counts the whole wave with its header, not the samples alone. The 0.2 seconds of the tone
  // appear to the millisecond as 0:00.200.
  EXPECT_EQ(first, QStringList({"1", "", "11", QString::number(tone.size()),
                                "PCM 16-bit 1 ch 8000 Hz", "0:00.200", "", "ok", ""}));
  EXPECT_EQ(Cell(1, FindsModel::Format), "PCM 8-bit 1 ch 8000 Hz");
  // Rows count from 0 but the tips use the find's number, so row 1 is find 2.
  EXPECT_TRUE(Tip(1).contains("Contains finds 3")) << Tip(1).toStdString();
  EXPECT_TRUE(Tip(2).contains("Inside find 2")) << Tip(2).toStdString();

  Item("me1p2").trigger();  // File > Close
  EXPECT_EQ(Table().model()->rowCount(), 0);
  EXPECT_EQ(Picture().Reason(), "No find selected.");
  EXPECT_TRUE(Picture().Traces().empty());
}

TEST_F(FindsTest, ItsSelectionAndTheMainWindowsListFollowEachOther) {
  // The file is opened before the window, so the window has to take over a selection that already
  // exists.
  OpenMixed();
  Item("me1p4").trigger();
  EXPECT_EQ(Table().currentIndex().row(), 0) << "the list's selection at opening";
  // First from the list to the table, then with the Up key from the table back to the list, from
  // row 2 to row 1.
  List().setCurrentIndex(2);
  EXPECT_EQ(Table().currentIndex().row(), 2);
  EXPECT_TRUE(Table().selectionModel()->isRowSelected(2, {}));
  Table().setFocus();
  QTest::keyClick(&Table(), Qt::Key_Up);
  EXPECT_EQ(Table().currentIndex().row(), 1);
  EXPECT_EQ(List().currentIndex(), 1);
  EXPECT_FALSE(Picture().Traces().empty()) << Picture().Reason().toStdString();
}

TEST_F(FindsTest, EnterAndDoubleClickPlayTheRowAsThePlayButtonDoes) {
  DiskAudio device(dir.Path("device.raw"));
  const std::string path = OpenMixed();
  Item("me1p4").trigger();
  List().setCurrentIndex(2);
  QTest::keyClick(&Table(), Qt::Key_Return);
  // Built again with the same arguments as in OpenMixed, so it equals the bytes nested in the
  // outer wave. Playing find 3 must write these bytes and nothing of what surrounds them.
  const Data inner = samples::ToneWave(660, 0.1, 8000);
  EXPECT_EQ(ReadAll(runtime.TempWav()), inner);
  EXPECT_TRUE(program.Form1().PlayerOpen());

  // visualRect gives viewport coordinates, so the mouse events go to the viewport and not to the
  // table itself.
  const QRect firstRow = Table().visualRect(Table().model()->index(0, 1));
  QTest::mouseClick(Table().viewport(), Qt::LeftButton, {}, firstRow.center());
  EXPECT_EQ(ReadAll(runtime.TempWav()), inner) << "a click selects, it does not play";
  // The row differs from the one played before, so the temporary file's change from inner to tone
  // proves that this double-click played.
  QTest::mouseDClick(Table().viewport(), Qt::LeftButton, {}, firstRow.center());
  EXPECT_EQ(List().currentIndex(), 0);
  EXPECT_EQ(ReadAll(runtime.TempWav()), tone);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FindsTest, APictureOfTheSelectedFindOrWhyThereIsNone) {
  const Data wave = samples::ToneWave(440, 0.5, 8000);
  // An unknown codec tag: the headers are whole, but nothing decodes it.
  Data odd = wave;
  // The format tag lies 20 bytes in, after 12 bytes of RIFF header and 8 of chunk header. It is
  // little-endian, so 0x34 followed by 0x12 reads as 0x1234.
  odd[20] = 0x34;
  odd[21] = 0x12;
  Open(dir.Write("two.bin", Cat({wave, odd})), SearchMethod::Alternate);
  Item("me1p4").trigger();
  // The tone has one channel and gives one trace. The assertions stop the test before an empty
  // list could be indexed.
  ASSERT_EQ(Picture().Traces().size(), 1U) << Picture().Reason().toStdString();
  const auto& columns = Picture().Traces()[0];
  ASSERT_FALSE(columns.empty()) << Picture().Reason().toStdString();
  // The tone's peaks, at half of full scale.
  float low = 0;
  float high = 0;
  for (const WaveformColumn& column : columns) {
    low = std::min(low, column.min);
    high = std::max(high, column.max);
  }
  // Slightly inside the peaks of 0.5, so rounding in the samples or columns does not matter.
  EXPECT_LT(low, -0.45f);
  EXPECT_GT(high, 0.45f);
  // The reason for the missing picture is there as soon as the row is selected, whereas the
  // verdict needs the steps of DescribeAll.
  List().setCurrentIndex(1);
  EXPECT_TRUE(Picture().Traces().empty());
  EXPECT_TRUE(Picture().Reason().startsWith("No picture: not a sound that can be decoded"))
      << Picture().Reason().toStdString();
  DescribeAll();
  EXPECT_EQ(Cell(1, FindsModel::VerdictColumn), "undecodable");
}

TEST_F(FindsTest, AThousandFindsAreDescribedInStepsBetweenWhichInputGoesOn) {
  Data file;
  const Data wave = samples::ToneWave(440, 0.01, 8000);
  for (int i = 0; i < 1000; ++i) samples::Append(file, wave);
  // The window is open before the search, so it is already showing when the thousand rows arrive.
  Item("me1p4").trigger();
  Open(dir.Write("many.bin", file));
  ASSERT_EQ(Table().model()->rowCount(), 1000);
  // Right after the search, few are described; the rest follow from the event loop.
  EXPECT_EQ(Cell(999, FindsModel::VerdictColumn), "\u2026");
  DescribeAll();
  // The first, a middle and the last row stand for the whole table.
  for (const int row : {0, 500, 999}) EXPECT_EQ(Cell(row, FindsModel::VerdictColumn), "ok") << row;
}

TEST_F(FindsTest, ClosingTheMainWindowEndsTheProgramWhileFindsIsOpen) {
  OpenMixed();
  Item("me1p4").trigger();
  ASSERT_TRUE(Finds().isVisible());
  // The close happens inside the running loop, and 0 is the loop's result. If the open Finds
  // window kept the program alive, the loop would not return and the test would hang here.
  EXPECT_EQ(RunEventLoop([&] { program.Form1().close(); }), 0);
}

}  // namespace
}  // namespace tolvane::testing
