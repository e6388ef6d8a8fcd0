// The real dialogs behind the seam, driven from the event loop of each while
// it is open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QHeaderView>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "samples/wave_builder.h"
#include "support/ui_program.h"
#include "ui/windows/qt_dialogs.h"

namespace tolvane::testing {
namespace {

/// Runs action on the modal dialog of type T that opens next, from inside
/// its event loop; the action must close it. A missing dialog fails the test.
template <class T>
void WhenOpen(const std::function<void(T&)>& action) {
  // The timer is set before the dialog exists and fires in the dialog's own event loop. The action
  // is copied into it because the parameter may be gone by then; locals that the action refers to
  // must outlive the call that opens the dialog.
  QTimer::singleShot(0, [action] {
    T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no such dialog is open";
      // Some other dialog is closed here, since otherwise the call that opened it would never
      // return and the test would hang.
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    action(*dialog);
  });
}

/// Presses the dialog's accepting button (Open or Save), checks included.
void Accept(QDialog& dialog) { dialog.accept(); }

// Uses the real QtDialogs, so each test must call WhenOpen before the call that blocks on a
// dialog.
class RealDialogsTest : public ::testing::Test {
 protected:
  TempDir dir;
  QtDialogs dialogs;
};

TEST_F(RealDialogsTest, OpenOffersTheLastNameShowsEveryFileAndTakesAMissingOne) {
  const QString last = QString::fromStdString(dir.Write("last.bin", Bytes("x")));
  // This name is never created, so accepting it shows that the dialog leaves a missing file for
  // its caller to deal with.
  const QString missing = QString::fromStdString(dir.Path("typed-name"));
  WhenOpen<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.selectedFiles(), QStringList{last});
    EXPECT_EQ(dialog.nameFilters(), QStringList{"*.* (*)"}) << "every name, with a dot or not";
    EXPECT_TRUE(dialog.testOption(QFileDialog::HideNameFilterDetails)) << "shown as *.*";
    // The actions work on the dialog as a Qt widget, which a dialog drawn by the platform would
    // not offer.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    dialog.selectFile(missing);
    Accept(dialog);
  });
  EXPECT_EQ(dialogs.AskOpenFile(nullptr, last), missing);
}

// Each WhenOpen serves one dialog, so it is armed anew before every call. A cancelled dialog gives
// no value at all, which callers can tell from an empty name.
TEST_F(RealDialogsTest, CancelAnswersNothing) {
  WhenOpen<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(dialogs.AskOpenFile(nullptr, ""), std::nullopt);
  WhenOpen<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(dialogs.AskSaveFile(nullptr, "", QStringLiteral("wav")), std::nullopt);
  WhenOpen<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(dialogs.AskFolder(nullptr, ""), std::nullopt);
}

TEST_F(RealDialogsTest, SaveAllsFolderDialogStartsInTheLastFolderAndShowsFoldersOnly) {
  const QString last = QString::fromStdString(dir.Path(""));
  const QString chosen = QString::fromStdString(dir.Path("sounds"));
  std::filesystem::create_directory(chosen.toStdString());
  WhenOpen<QFileDialog>([&](QFileDialog& dialog) {
    // Compared as directories and not as strings, so a trailing slash makes no difference.
    EXPECT_EQ(QDir(dialog.directory()), QDir(last));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.selectFile(chosen);
    Accept(dialog);
  });
  EXPECT_EQ(dialogs.AskFolder(nullptr, last), chosen);
}

TEST_F(RealDialogsTest, SaveTakesAnExistingFileWithoutAQuestionAndAddsNoExtension) {
  const QString existing = QString::fromStdString(dir.Write("old.wav", Bytes("old")));
  // Has no extension on purpose: the "wav" handed to the dialog may shape the filter but must not
  // be added to the name.
  const QString typed = QString::fromStdString(dir.Path("drums"));
  bool asked = false;
  WhenOpen<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.nameFilters(), QStringList{"*.wav (*.wav)"});
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
    // A question about replacing the file would open here: note it, say yes.
    QTimer::singleShot(0, [&] {
      // When no question opens, this timer may fire only in the event loop of the next dialog.
      // That one is a file dialog, so the cast gives null and nothing is noted.
      if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        asked = true;
        question->button(QMessageBox::Yes)->click();
      }
    });
    dialog.selectFile(existing);
    Accept(dialog);
  });
  EXPECT_EQ(dialogs.AskSaveFile(nullptr, "", QStringLiteral("wav")), existing);
  EXPECT_FALSE(asked);

  // The second round hands in the name from the first, to check both the offered name and that
  // "drums" comes back as typed.
  WhenOpen<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.selectedFiles(), QStringList{existing}) << "offers the name it was given";
    dialog.selectFile(typed);
    Accept(dialog);
  });
  EXPECT_EQ(dialogs.AskSaveFile(nullptr, existing, QStringLiteral("wav")), typed);
}

TEST_F(RealDialogsTest, TheErrorBoxHasTheStopIconOneOkButtonAndBlocksTheProgram) {
  bool shown = false;
  WhenOpen<QMessageBox>([&](QMessageBox& box) {
    shown = true;
    EXPECT_EQ(box.windowTitle(), "Tolvane");
    EXPECT_EQ(box.text(), "Datei nicht gefunden.");
    // Plain text keeps characters such as "<" in a file name or message from being read as markup.
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box.buttons().size(), 1);
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    box.button(QMessageBox::Ok)->click();
  });
  dialogs.ShowError(nullptr, "Tolvane", "Datei nicht gefunden.");
  // If ShowError returned without running an event loop, the action would not have run at all, and
  // only this check would notice.
  EXPECT_TRUE(shown);
}

// A box centred over a small window at the edge would stick out: one 400 wide over a window 60
// wide at x = 0 would start at 30 - 200 = -170. The boxes have to be moved, and the long list has
// to scroll.
TEST_F(RealDialogsTest, BoxesLieInsideTheScreenOverAWindowAtItsEdgeAndWithTwoHundredFailures) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(area.size(), QSize(800, 600)) << "the tests' offscreen screen (ui_test_env.cpp)";
  QWidget owner;
  owner.setGeometry(area.left(), area.top() + 100, 60, 40);  // a small window at the left edge
  owner.show();
  QList<Dialogs::SummaryRow> failures;
  for (int number = 1; number <= 200; ++number) {
    // A single arg() fills every %1 in its string, so number 7 gives "7 at sound/items/s7.wav" and
    // "pak0-7-s7.wav".
    failures.append({QStringLiteral("%1 at sound/items/s%1.wav").arg(number),
                     QStringLiteral("pak0-%1-s%1.wav").arg(number),
                     QStringLiteral("Dateizugriff verweigert (the folder is read-only)")});
  }
  // Checks the frame and not just the contents, so a title bar outside the screen counts as well.
  const auto inside = [&](QWidget& box) {
    EXPECT_TRUE(area.contains(box.frameGeometry()))
        << box.frameGeometry().x() << "," << box.frameGeometry().y() << " "
        << box.frameGeometry().width() << "x" << box.frameGeometry().height();
  };
  bool summaryShown = false;
  WhenOpen<QDialog>([&](QDialog& box) {
    summaryShown = true;
    inside(box);
    const auto* list = box.findChild<QTreeWidget*>(QStringLiteral("SummaryRows"));
    // Expected and then tested by hand, because a fatal assertion would leave the action before OK
    // is clicked and the box would stay open.
    EXPECT_NE(list, nullptr);
    if (list != nullptr) {
      EXPECT_EQ(list->topLevelItemCount(), 200);
      // The header's length is the sum of the column widths; while it fits the viewport, no
      // sideways scrolling is needed.
      EXPECT_LE(list->header()->length(), list->viewport()->width())
          << "no column cut where the screen has room for all";
    }
    auto* ok = box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // The button's own position is relative to its parent, so it is mapped to screen coordinates
    // before the comparison. Two hundred rows must not push it off the screen.
    EXPECT_TRUE(area.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    ok->click();
  });
  dialogs.ShowSummary(&owner, "Saved finds",
                      "Saved 0 of 200 finds in /ro.\nFailed 200 finds:", failures);
  EXPECT_TRUE(summaryShown);

  bool errorShown = false;
  WhenOpen<QMessageBox>([&](QMessageBox& box) {
    errorShown = true;
    inside(box);
    box.button(QMessageBox::Ok)->click();
  });
  dialogs.ShowError(&owner, "Tolvane", "Dateizugriff verweigert.",
                    "a long explanation that makes the box wider than the window it is over");
  EXPECT_TRUE(errorShown);
}

// Joins the real dialog to a whole program, so the path goes from the menu item through the dialog
// into a search.
TEST_F(RealDialogsTest, FileOpenThroughTheRealDialogSearchesTheChosenFile) {
  Program program(dialogs, QString::fromStdString(dir.Path("tolvane")));
  program.Form1().show();
  const std::string path = dir.Write("one.bin", samples::RiffChunk("WAVE", Bytes("data")));
  WhenOpen<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.parentWidget(), &program.Form1());
    dialog.selectFile(QString::fromStdString(path));
    Accept(dialog);
  });
  // The trigger returns only after the dialog has closed and the search has ended, so the labels
  // can be read at once.
  Child<QAction>(program.Form1(), "me1p1").trigger();
  EXPECT_EQ(LabelText(program.Form1(), "Label2"), QString::fromStdString(path));
  EXPECT_EQ(LabelText(program.Form1(), "Label4"), "1");
}

}  // namespace
}  // namespace tolvane::testing
