// File > Open: the dialog, the Searching window, and what the main window
// shows after a search, however it ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "samples/wave_builder.h"
#include "support/ui_program.h"
#include "ui/commands/search_progress.h"

namespace tolvane::testing {
namespace {

using Data = std::vector<std::uint8_t>;

/// A small RIFF WAVE chunk whose body tells it apart from the others.
Data Wave(int mark) { return samples::RiffChunk("WAVE", Bytes("mark" + std::to_string(mark))); }

/// count chunks, one after the other, behind a junk prefix.
Data Waves(int count) {
  Data file = samples::JunkBytes(7, 1);
  for (int n = 1; n <= count; ++n) samples::Append(file, Wave(n));
  return file;
}

class OpenTest : public UiProgram {
 protected:
  QPushButton& Button(const char* name) { return Child<QPushButton>(program.Form1(), name); }
  QPushButton& Stop() { return Child<QPushButton>(program.Form3(), "stop_button"); }
  QString Count() { return LabelText(program.Form1(), "Label4"); }

  /// Expects the main window to show count finds in the list.
  void ExpectFinds(int count) {
    EXPECT_EQ(Count(), QString::number(count));
    EXPECT_EQ(Items(List()), Numbers(count));
    EXPECT_EQ(List().currentIndex(), count > 0 ? 0 : -1);
    EXPECT_EQ(Button("playbutton").isEnabled(), count > 0);
    EXPECT_EQ(Button("savebutton").isEnabled(), count > 0);
  }
};

TEST_F(OpenTest, FillsTheWindowWithTheFindsOfTheMarkedMethod) {
  // A wave nested in another's data: the original method finds both, the
  // alternate one skips the outer chunk's body.
  Data outer = samples::RiffChunk("WAVE", Wave(2));
  const std::string path = dir.Write("<b>nested<b>.bin", Cat({outer, Wave(3)}));
  const std::pair<SearchMethod, int> cases[] = {{SearchMethod::Original, 3},
                                                {SearchMethod::Alternate, 2}};
  for (const auto& [method, finds] : cases) {
    SCOPED_TRACE(finds);
    ShowCounter searching(program.Form3());
    Open(path, method);
    EXPECT_EQ(LabelText(program.Form1(), "Label2"), QString::fromStdString(path));
    EXPECT_EQ(Label(program.Form1(), "Label2").textFormat(), Qt::PlainText) << "not markup";
    ExpectFinds(finds);
    EXPECT_EQ(searching.shows, 1);
    EXPECT_FALSE(program.Form3().isVisible());
    EXPECT_EQ(LabelText(program.Form3(), "Label3"), QString::number(finds)) << "the last count";
  }
}

TEST_F(OpenTest, CancelChangesNothing) {
  Open(dir.Write("three.bin", Waves(3)));
  List().setCurrentIndex(2);
  program.State().StopRequested = true;
  const QString file = Child<FileDialog>(program.Form1(), "OpenDialog1").FileName();
  ShowCounter searching(program.Form3());

  dialogs.openAnswers.push_back(std::nullopt);
  Item("me1p1").trigger();
  EXPECT_EQ(Count(), "3");
  EXPECT_EQ(Items(List()), Numbers(3));
  EXPECT_EQ(List().currentIndex(), 2);
  EXPECT_TRUE(Button("playbutton").isEnabled());
  EXPECT_EQ(Child<FileDialog>(program.Form1(), "OpenDialog1").FileName(), file);
  EXPECT_EQ(program.State().Waves.WaveCount(), 3);
  EXPECT_FALSE(program.State().StopRequested) << "cleared before the dialog";
  EXPECT_EQ(searching.shows, 0);
}

TEST_F(OpenTest, AnEmptyFileShowsNoFinds) {
  ShowCounter searching(program.Form3());
  Open(dir.Write("empty.bin", {}));
  ExpectFinds(0);
  EXPECT_EQ(searching.shows, 1);
  EXPECT_EQ(searching.hides, 1);
}

TEST_F(OpenTest, MoreThanAThousandFindsAreCountedButOnlyAThousandListed) {
  Data file;
  for (int n = 0; n < 1001; ++n) samples::Append(file, samples::RiffChunk("WAVE", {}));
  const std::string path = dir.Write("many.bin", file);
  for (const SearchMethod method : {SearchMethod::Original, SearchMethod::Alternate}) {
    SCOPED_TRACE(method == SearchMethod::Original ? "original" : "alternate");
    Open(path, method);
    EXPECT_EQ(LabelText(program.Form3(), "Label3"), "1001");
    ExpectFinds(1000);
  }
}

TEST_F(OpenTest, ASearchWithoutFindsEmptiesThePreviousResult) {
  Open(dir.Write("three.bin", Waves(3)));
  ExpectFinds(3);
  Open(dir.Write("junk.bin", samples::JunkBytes(300, 2)));
  ExpectFinds(0);
}

TEST_F(OpenTest, TheStopButtonShowsForTheAlternateMethodOnly) {
  const std::string path = dir.Write("three.bin", Waves(3));
  const std::pair<SearchMethod, bool> cases[] = {{SearchMethod::Alternate, true},
                                                 {SearchMethod::Original, false},
                                                 {SearchMethod::Alternate, true}};
  for (const auto& [method, visible] : cases) {
    std::optional<bool> seen;
    QTimer::singleShot(0, [&] { seen = Stop().isVisible(); });
    Open(path, method);
    ASSERT_TRUE(seen.has_value()) << "the search let events through";
    EXPECT_EQ(*seen, visible);
  }
}

/// The clock of a search's pumps for one scope, moved by hand: it stands
/// still but for MakeNextPumpDue().
class ManualPumpClock {
 public:
  /// Moves the clock a whole pump interval on: the search's next pump that
  /// may let events through does.
  void MakeNextPumpDue() { now_ += SearchProgress::kPumpInterval; }

 private:
  static SearchProgress::Clock::time_point Now() { return now_; }

  static inline SearchProgress::Clock::time_point now_{};
  const SearchProgress::ScopedClock scope_{&Now};
};

/// Runs step at the program's next pump and at each pump after it until
/// step returns true. After each run the clock makes the next pump due, so
/// that a search lets events through at its very next pump after a find.
void AtEveryPumpUntil(QObject& context, ManualPumpClock& clock, const std::function<bool()>& step) {
  QMetaObject::invokeMethod(
      &context,
      [&context, &clock, step] {
        if (step()) return;
        clock.MakeNextPumpDue();
        AtEveryPumpUntil(context, clock, step);
      },
      Qt::QueuedConnection);
}

TEST_F(OpenTest, AStoppedAlternateSearchKeepsItsFinds) {
  ManualPumpClock clock;
  AtEveryPumpUntil(program.Form3(), clock, [&] {
    if (LabelText(program.Form3(), "Label3") != "3") return false;
    Stop().click();
    return true;
  });
  Open(dir.Write("six.bin", Waves(6)), SearchMethod::Alternate);
  ExpectFinds(3);
  EXPECT_TRUE(program.State().StopRequested) << "until the next Open";
}

TEST_F(OpenTest, OpenSaveAndPlayWaitForTheEndOfASearch) {
  const std::string path = dir.Write("three.bin", Waves(3));
  Open(path);
  struct During {
    bool searchingShown, open, play, save, close, original, alternate, about;
  };
  std::optional<During> during;
  QTimer::singleShot(0, [&] {
    during = During{program.Form3().isVisible(),      Item("me1p1").isEnabled(),
                    Button("playbutton").isEnabled(), Button("savebutton").isEnabled(),
                    Item("me1p2").isEnabled(),        Item("me2p1").isEnabled(),
                    Item("me2p2").isEnabled(),        Item("me3").isEnabled()};
    Item("me1p1").trigger();  // refused: no second open dialog runs
  });
  Open(path);
  ASSERT_TRUE(during.has_value());
  EXPECT_TRUE(during->searchingShown);
  EXPECT_FALSE(during->open);
  EXPECT_FALSE(during->play);
  EXPECT_FALSE(during->save);
  EXPECT_TRUE(during->close && during->original && during->alternate && during->about);
  EXPECT_TRUE(Item("me1p1").isEnabled());
  ExpectFinds(3);
}

TEST_F(OpenTest, FileCloseDuringASearchIsUndoneByTheSearchsEnd) {
  QTimer::singleShot(0, [&] { Item("me1p2").trigger(); });
  Open(dir.Write("three.bin", Waves(3)));
  ExpectFinds(3);
}

TEST_F(OpenTest, AFailedSearchShowsTheErrorAndTheFindsStoredBeforeIt) {
  // Chunks, then one whose length field is cut off: counted and stored (if
  // there is room), then the read fails and the count stays uncapped.
  const std::pair<int, int> cases[] = {{2, 3}, {1000, 1000}};
  for (const auto& [chunks, listed] : cases) {
    SCOPED_TRACE(chunks);
    Open(dir.Write("five.bin", Waves(5)));
    dialogs.errors.clear();
    const std::string cut = dir.Write("cut.bin", Cat({Waves(chunks), Bytes("RIFF\1\2")}));
    Open(cut, SearchMethod::Alternate);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].text, "Lesen nach Dateiende (EOF)");
    EXPECT_FALSE(program.Form3().isVisible());
    EXPECT_FALSE(program.State().SourceFile.IsOpen());
    EXPECT_EQ(LabelText(program.Form1(), "Label2"), QString::fromStdString(cut));
    ExpectFinds(listed);
    EXPECT_TRUE(Item("me1p1").isEnabled());
  }
}

TEST_F(OpenTest, AnOpenThatCannotOpenItsFileLeavesTheWindowAsAfterClose) {
  // The table keeps the previous file's finds; the window must not show
  // them under the new name, where every Play and Save would fail.
  // The box's second line names the file and the cause in plain English.
  const struct {
    std::string path;
    QString error;
    std::string explanation;
  } cases[] = {
      {dir.Path("missing.bin"), "Datei nicht gefunden.", ": no such file"},
      {dir.Path(""), "Dateizugriff verweigert.", ": is a directory"},
  };
  for (const auto& [path, error, explanation] : cases) {
    SCOPED_TRACE(path);
    Open(dir.Write("two.bin", Waves(2)));
    dialogs.errors.clear();
    Open(path);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].text, error);
    EXPECT_EQ(dialogs.errors[0].explanation, QString::fromStdString(path + explanation));
    EXPECT_EQ(LabelText(program.Form1(), "Label2"), "none");
    ExpectFinds(0);
    EXPECT_FALSE(program.Form3().isVisible());
    EXPECT_TRUE(Item("me1p1").isEnabled());
    EXPECT_EQ(program.State().Waves.WaveCount(), 2) << "the table is not the window's to change";
  }
}

TEST_F(OpenTest, TabMovesFromTheListToPlayAndSave) {
  Open(dir.Write("one.bin", Waves(1)));
  program.Form1().activateWindow();
  QApplication::setActiveWindow(&program.Form1());
  List().setFocus();
  for (const char* next : {"playbutton", "savebutton", "ComboBox1"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
  }
}

TEST_F(OpenTest, ExitDuringASearchKeepsTheMainWindowOnScreenAndEndsTheProgramWhenItIsDone) {
  const std::string leftOver = runtime.PlantTempWav(::getpid(), "old");
  const std::string path = dir.Write("four.bin", Waves(4));
  bool exited = false;
  std::vector<bool> shownAfterExit;
  bool shownAtTheEnd = false;
  ManualPumpClock clock;
  const int result = RunEventLoop([&] {
    AtEveryPumpUntil(program.Form3(), clock, [&] {
      if (!exited) {
        Item("me1p3").trigger();
        exited = true;
        return false;
      }
      shownAfterExit.push_back(program.Form1().isVisible() && program.Form3().isVisible());
      return shownAfterExit.size() == 2;
    });
    Open(path);
    shownAtTheEnd = program.Form1().isVisible();
  });
  EXPECT_EQ(result, 0) << "the program ended";
  EXPECT_EQ(shownAfterExit, (std::vector<bool>{true, true}))
      << "the search went on, both windows shown";
  EXPECT_TRUE(shownAtTheEnd) << "until the Open command returned";
  EXPECT_FALSE(std::filesystem::exists(leftOver)) << "FormClose ran at once";
  ExpectFinds(4);
}

}  // namespace
}  // namespace tolvane::testing
