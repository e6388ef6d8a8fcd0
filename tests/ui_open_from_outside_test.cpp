// Opening a file given at start or dropped on the main window: the same
// command as File > Open after its dialog.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <filesystem>

#include "samples/wave_builder.h"
#include "support/ui_program.h"

namespace tolvane::testing {
namespace {

using Data = std::vector<std::uint8_t>;

// Checks the two ways into a search that bypass the open dialog: a direct call of OpenFile() and
// synthetic drag and drop events. The constructor writes two.bin with two finds of different
// length and content, "bbb" and "cccccc", so a saved find can be told from its neighbour. A
// dropped file is searched from the event loop after the drop event has been answered. So Drop()
// also runs the pending events before it returns, while the last test sends the events itself to
// keep the opening pending. Results are read from the main window's labels and list and from the
// error boxes recorded in dialogs.
class OpenFromOutsideTest : public UiProgram {
 protected:
  OpenFromOutsideTest() {
    for (int n = 1; n <= 2; ++n) {
      finds.push_back(samples::RiffChunk("WAVE", Bytes(std::string(n * 3, 'a' + n))));
    }
    path = dir.Write("two.bin", Cat({Bytes("junk"), finds[0], finds[1]}));
  }

  QString Shown() { return LabelText(program.Form1(), "Label2"); }
  QString Count() { return LabelText(program.Form1(), "Label4"); }
  QString OpenDialogName() { return Child<FileDialog>(program.Form1(), "OpenDialog1").FileName(); }

  /// Drags data onto the main window's list and drops it there, through
  /// the window system's side of Qt, which finds the widget that takes it;
  /// whether the drag and the drop were accepted. A drop is opened from the
  /// event loop.
  std::pair<bool, bool> Drop(const QMimeData& data) {
    QWindow* window = program.Form1().windowHandle();
    // The events go to the native window, so the point inside the list has to be given in the main
    // window's coordinates.
    const QPoint at = List().mapTo(&program.Form1(), QPoint(5, 5));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    // Starting from not accepted, a true result can only come from the handling of the event. The
    // same goes for the drop below.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(window, &drop);
    const bool dropped = drop.isAccepted();
    // Runs the opening that an accepted drop left queued, so a caller can check the window as soon
    // as Drop() returns.
    QCoreApplication::processEvents();
    return {enter.isAccepted(), dropped};
  }

  // The caller owns the result and must keep it alive while events use it: a drop event stores
  // just the pointer.
  static std::unique_ptr<QMimeData> Files(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
  }

  std::vector<Data> finds;
  std::string path;
};

TEST_F(OpenFromOutsideTest, AFileGivenByNameIsSearchedAsIfChosenInTheOpenDialog) {
  const std::filesystem::path before = std::filesystem::current_path();
  // The relative name below resolves against this directory, which is process-wide state; it is
  // put back before the checks, so a failed one cannot leave later tests elsewhere.
  std::filesystem::current_path(dir.Path(""));
  ShowCounter searching(program.Form3());
  Item("me2p2").trigger();  // the marked method is used
  // A stop left over from an earlier search, which opening must clear.
  program.State().StopRequested = true;
  program.Form1().OpenFile(QStringLiteral("two.bin"));
  std::filesystem::current_path(before);

  const QString full = QString::fromStdString(path);
  EXPECT_EQ(Shown(), full) << "the full path, as the dialog gives it";
  EXPECT_EQ(OpenDialogName(), full);
  EXPECT_EQ(Count(), "2");
  EXPECT_EQ(Items(List()), Numbers(2));
  EXPECT_EQ(searching.shows, 1);
  EXPECT_FALSE(program.Form3().isVisible());
  EXPECT_FALSE(program.State().StopRequested);
  // The Searching window is hidden again by now, so isVisible() would be false in any case.
  // isVisibleTo() tells whether the button would show along with its window, which is how the
  // method marked above shows its effect.
  EXPECT_TRUE(Child<QWidget>(program.Form3(), "stop_button").isVisibleTo(&program.Form3()));

  // Save reads the searched file's name where File > Open left it.
  Save(1, dir.Path("second"));
  // Rows count from zero, so row 1 is the second find; the name is given without its extension and
  // the result is read from second.wav.
  EXPECT_EQ(ReadAll(dir.Path("second.wav")), finds[1]);
  // The next File > Open offers it.
  dialogs.openAnswers.push_back(std::nullopt);
  Item("me1p1").trigger();
  ASSERT_EQ(dialogs.openOffered.size(), 1u);
  EXPECT_EQ(dialogs.openOffered[0], full);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(OpenFromOutsideTest, AFileThatCannotBeSearchedShowsTheErrorBox) {
  const std::string missing = dir.Path("missing.bin");
  program.Form1().OpenFile(QString::fromStdString(missing));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].text, "Datei nicht gefunden.");
  EXPECT_EQ(Shown(), "none") << "as after File > Close: nothing of the file is listed";
  EXPECT_EQ(Count(), "0");
  EXPECT_FALSE(program.Form3().isVisible());
  EXPECT_TRUE(Item("me1p1").isEnabled());
}

TEST_F(OpenFromOutsideTest, ADroppedFileIsOpened) {
  const auto data = Files({QUrl::fromLocalFile(QString::fromStdString(path))});
  EXPECT_EQ(Drop(*data), std::make_pair(true, true));
  EXPECT_EQ(Shown(), QString::fromStdString(path));
  EXPECT_EQ(OpenDialogName(), QString::fromStdString(path));
  EXPECT_EQ(Count(), "2");
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(OpenFromOutsideTest, AnythingButOneReadableFileIsRefusedAndTheListStays) {
  Open(path);
  const QUrl file = QUrl::fromLocalFile(QString::fromStdString(path));
  const std::string missing = dir.Path("missing.bin");
  const std::string folder = dir.Path("folder");
  std::filesystem::create_directory(folder);
  // Data with URLs is accepted even when it cannot be searched, and an error box then gives the
  // reason. Data without URLs is turned down at the drag already, with no box.
  const struct {
    const char* what;
    std::unique_ptr<QMimeData> data;
    bool taken;           // the drag and the drop are accepted
    QString text;         // the error box's, "" for none
    QString explanation;  // the error box's second line
  } cases[] = {
      {"two files", Files({file, QUrl::fromLocalFile(QString::fromStdString(missing))}), true,
       "2 items were dropped: drop one file to search it.", ""},
      {"a web address", Files({QUrl(QStringLiteral("https://example.org/two.bin"))}), true,
       "https://example.org/two.bin: not a local file; drop a file to search it.", ""},
      {"a folder", Files({QUrl::fromLocalFile(QString::fromStdString(folder))}), true,
       "Dateizugriff verweigert.", QString::fromStdString(folder + ": is a directory")},
      {"a missing file", Files({QUrl::fromLocalFile(QString::fromStdString(missing))}), true,
       "Datei nicht gefunden.", QString::fromStdString(missing + ": no such file")},
      {"no file", Files({}), false, "", ""},
      {"text naming the file",
       [&] {
         // A path as plain text is no URL, so it is refused although the file exists.
         auto text = std::make_unique<QMimeData>();
         text->setText(QString::fromStdString(path));
         return text;
       }(),
       false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The list of errors grows from case to case, and the size check below expects this case's box
    // alone.
    dialogs.errors.clear();
    EXPECT_EQ(Drop(*c.data), std::make_pair(c.taken, c.taken));
    if (c.text.isEmpty()) {
      EXPECT_TRUE(dialogs.errors.empty());
    } else {
      ASSERT_EQ(dialogs.errors.size(), 1U);
      EXPECT_EQ(dialogs.errors[0].text, c.text);
      EXPECT_EQ(dialogs.errors[0].explanation, c.explanation);
    }
    // Unlike OpenFile() with a missing name, which resets the label to "none", a refused drop
    // keeps the previous result.
    EXPECT_EQ(Shown(), QString::fromStdString(path)) << "the list as it was";
    EXPECT_EQ(Count(), "2");
  }
}

TEST_F(OpenFromOutsideTest, ADropWhileASearchRunsIsRefused) {
  Open(path);
  // Holds one find where two.bin holds two, so a count of 1 would give away that the drop was
  // opened.
  const std::string other = dir.Write("one.bin", finds[0]);
  const auto data = Files({QUrl::fromLocalFile(QString::fromStdString(other))});
  // Stays empty if the search never runs the timer, which keeps "no events came through" apart
  // from "the drop was refused".
  std::optional<std::pair<bool, bool>> during;
  QTimer::singleShot(0, [&] { during = Drop(*data); });
  Open(path);
  ASSERT_TRUE(during.has_value()) << "the search let events through";
  EXPECT_EQ(*during, std::make_pair(false, false));
  // Gives an opening wrongly queued by the refused drop its chance to run before the checks.
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(), QString::fromStdString(path));
  EXPECT_EQ(Count(), "2");
}

TEST_F(OpenFromOutsideTest, ADropAnsweredBeforeASearchStartsDoesNothingDuringIt) {
  // The drop is accepted, then File > Open starts a search before the
  // dropped file's turn comes: the drop must not start a second search
  // inside the first.
  const std::string other = dir.Write("one.bin", finds[0]);
  const auto data = Files({QUrl::fromLocalFile(QString::fromStdString(other))});
  QDragEnterEvent enter(QPoint(90, 70), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  // Sent by hand instead of through Drop(), whose processEvents() would open the file at once and
  // leave nothing pending for the search to meet.
  QCoreApplication::sendEvent(&program.Form1(), &enter);
  QDropEvent drop(QPointF(90, 70), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&program.Form1(), &drop);
  // Without an accepted drop nothing would be queued, and the checks below would pass without
  // testing anything.
  ASSERT_TRUE(drop.isAccepted());
  Open(path);  // its search lets the queued drop through
  // Runs whatever is still queued after the search: the dropped file must not be opened late
  // either, which would show one.bin and a count of 1.
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(), QString::fromStdString(path));
  EXPECT_EQ(Count(), "2");
  EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace tolvane::testing
