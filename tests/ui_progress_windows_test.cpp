// The Searching and please-wait windows: layout, placement over the main
// window, the counter, Stop.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <climits>
#include <cmath>
#include <optional>

#include "base/errors.h"
#include "samples/wave_builder.h"
#include "support/ui_program.h"
#include "ui/windows/progress_window.h"

namespace tolvane::testing {
namespace {

using ProgressWindowsTest = UiProgram;

// The expected values are start + floor((outer - own) / 2). For {200, 185, 164} the difference is
// 21, half of it rounds down to 10, and the result is 210.
TEST(CentredStartTest, HalvesTheDifferenceRoundingDown) {
  struct Case {
    int start, outer, own, expected;
  };
  // The last case lands exactly on the limit: (40 - 20) / 2 = 10, and INT_MAX - 10 + 10 still
  // fits.
  const Case cases[] = {
      {200, 185, 164, 210},                          // an odd difference loses its half pixel
      {200, 184, 164, 210}, {-300, 185, 164, -290},  // partly off the screen stays so
      {0, 164, 185, -11},                            // a wider window: -10.5 rounds down
      {0, 164, 166, -1},    {INT_MAX - 10, 40, 20, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentredStart(c.start, c.outer, c.own), c.expected)
        << c.start << " " << c.outer << " " << c.own;
  }
}

// Both cases pass the limits of int. The first adds (42 - 20) / 2 = 11 to INT_MAX - 10, one too
// many; the second adds -10 to INT_MIN + 5.
TEST(CentredStartTest, RaisesOverflowInsteadOfWrapping) {
  EXPECT_THROW(CentredStart(INT_MAX - 10, 42, 20), OverflowError);
  EXPECT_THROW(CentredStart(INT_MIN + 5, 0, 20), OverflowError);
}

TEST_F(ProgressWindowsTest, LayoutAsDesignedAndWithoutButtonsInTheTitleBar) {
  struct LabelCase {
    // A reference, so that one table can hold labels of both windows.
    QWidget& window;
    const char* name;
    QPoint pos;
    const char* text;
  };
  const LabelCase labels[] = {
      {program.Form3(), "Label1", {7, 5}, "please wait - searching for wavs"},
      {program.Form3(), "Label2", {7, 21}, "found:"},
      {program.Form4(), "Label1", {17, 7}, "Extracting wav"},
  };
  for (const LabelCase& c : labels) {
    SCOPED_TRACE(c.name);
    const QLabel& label = Child<QLabel>(c.window, c.name);
    EXPECT_EQ(label.pos(), c.pos);
    EXPECT_EQ(label.text(), c.text);
    // A label as large as its size hint shows its whole text without spare room, whatever font the
    // platform supplies.
    EXPECT_EQ(label.size(), label.sizeHint());
  }
  const QLabel& counter = Child<QLabel>(program.Form3(), "Label3");
  EXPECT_EQ(counter.text(), "0");
  EXPECT_EQ(counter.y(), 21);
  // The width of "found:" depends on the font, so the counter is only required to start to the
  // right of it.
  EXPECT_GT(counter.x(), Child<QLabel>(program.Form3(), "Label2").geometry().right());
  const QPushButton& stop = Child<QPushButton>(program.Form3(), "stop_button");
  EXPECT_EQ(stop.geometry(), QRect(108, 20, 51, 21));
  EXPECT_EQ(stop.text(), "Stop");
  // The window has not been shown, so isVisible() would be false for every child. isVisibleTo
  // tells whether the button would appear together with its window.
  EXPECT_FALSE(stop.isVisibleTo(&program.Form3()));

  // The sizes are lower bounds and not exact values, because wider text may make the windows grow.
  EXPECT_GE(program.Form3().width(), 164);
  EXPECT_GE(program.Form3().height(), 43);
  EXPECT_GE(program.Form4().width(), 104);
  EXPECT_GE(program.Form4().height(), 27);
  // The casts give both entries one type; without them the loop could not deduce the type of the
  // list.
  for (QWidget* window :
       {static_cast<QWidget*>(&program.Form3()), static_cast<QWidget*>(&program.Form4())}) {
    SCOPED_TRACE(window->objectName().toStdString());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (const Qt::WindowType button :
         {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowStaysOnTopHint}) {
      EXPECT_FALSE(flags.testFlag(button)) << button;
    }
  }
}

// The position is worked out at each show and not once, so the main window moves between shows and
// each window is hidden before the next round.
TEST_F(ProgressWindowsTest, EveryShowCentresOverTheMainWindowWhereverItWas) {
  // The last position lies partly off the screen, where the window has to follow as well.
  const QPoint mainPositions[] = {{200, 108}, {431, 277}, {-120, -40}};
  for (QWidget* window :
       {static_cast<QWidget*>(&program.Form3()), static_cast<QWidget*>(&program.Form4())}) {
    for (const QPoint& at : mainPositions) {
      SCOPED_TRACE(window->objectName().toStdString() + " over " + std::to_string(at.x()) + "," +
                   std::to_string(at.y()));
      program.Form1().move(at);
      window->show();
      // The frame geometry counts the title bar and borders, so the windows are centred by their
      // outer edges.
      const QRect main = program.Form1().frameGeometry();
      const QRect own = window->frameGeometry();
      // Integer division would round toward zero: -21 / 2 gives -10. The floor gives -11, which
      // agrees with CentredStart when the upper window is the larger one.
      const auto half = [](int difference) {
        return static_cast<int>(std::floor(difference / 2.0));
      };
      EXPECT_EQ(own.topLeft(), main.topLeft() + QPoint(half(main.width() - own.width()),
                                                       half(main.height() - own.height())));
      window->hide();
    }
  }
}

// The reset belongs to the show and not to the hide, so the last number stays readable until the
// window comes up again.
TEST_F(ProgressWindowsTest, TheCounterStartsAtZeroOnEveryShow) {
  TForm3& searching = program.Form3();
  searching.show();
  searching.ShowFound(1234);
  EXPECT_EQ(LabelText(searching, "Label3"), "1234");
  // The label has to grow with its text, or a number of four digits would be cut at the width of
  // the single zero.
  EXPECT_EQ(Label(searching, "Label3").size(), Label(searching, "Label3").sizeHint());
  searching.hide();
  EXPECT_EQ(LabelText(searching, "Label3"), "1234") << "kept while hidden";
  searching.show();
  EXPECT_EQ(LabelText(searching, "Label3"), "0");
}

TEST_F(ProgressWindowsTest, TheProgressLineSaysHowFarAndGrowsTheWindowOnlyWhenAskedFor) {
  TForm3& searching = program.Form3();
  // Taken before the progress line is asked for, as the size that the window has to return to at
  // the end.
  const QSize compact = searching.size();
  searching.SetProgressVisible(true);
  searching.show();
  const QLabel& line = Label(searching, "SearchingProgress");
  EXPECT_TRUE(line.isVisible());
  EXPECT_GT(searching.height(), compact.height());
  const QLocale locale;
  // Built with the same locale functions that format sizes for the user, so the test does not
  // depend on the language of the machine.
  const QString of = locale.formattedDataSize(512) + " of " + locale.formattedDataSize(3 << 20);
  // No streams leave that part out, one stream takes the singular, and twelve take the plural.
  for (const auto& [streams, said] :
       {std::pair{0, of}, std::pair{1, of + ", 1 stream"}, std::pair{12, of + ", 12 streams"}}) {
    searching.ShowProgress(512, 3 << 20, static_cast<std::uint64_t>(streams));
    EXPECT_EQ(line.text(), said);
    EXPECT_LE(line.geometry().right(), searching.width()) << "never cut off";
  }
  searching.hide();
  // Switched off while the window is hidden; the next show then has to come up at exactly the
  // compact size.
  searching.SetProgressVisible(false);
  searching.show();
  EXPECT_FALSE(line.isVisible());
  EXPECT_EQ(searching.size(), compact);
}

// Unlike the counter of the searching window, this text must not change from one show to the next,
// so the second round matters more than the first.
TEST_F(ProgressWindowsTest, PleaseWaitKeepsItsTextAcrossShows) {
  for (int show = 0; show < 2; ++show) {
    program.Form4().show();
    EXPECT_EQ(LabelText(program.Form4(), "Label1"), "Extracting wav");
    program.Form4().hide();
  }
}

TEST_F(ProgressWindowsTest, StopSetsTheRequestAndStaysAvailable) {
  TForm3& searching = program.Form3();
  // The button is hidden by default, and a mouse click needs a visible target.
  searching.SetStopVisible(true);
  searching.show();
  QPushButton& stop = Child<QPushButton>(searching, "stop_button");
  // No search is running, so a click only sets the request. The window and its button stay usable
  // for further clicks.
  for (int click = 1; click <= 3; ++click) {
    QTest::mouseClick(&stop, Qt::LeftButton);
    EXPECT_TRUE(program.State().StopRequested) << "click " << click;
    EXPECT_TRUE(searching.isVisible());
    EXPECT_TRUE(stop.isVisible());
    EXPECT_TRUE(stop.isEnabled());
  }
}

TEST_F(ProgressWindowsTest, ClosingTheSearchingWindowOnlyHidesItAndTheSearchGoesOn) {
  samples::Bytes file = samples::JunkBytes(9, 2);
  for (int n = 0; n < 3; ++n) samples::Append(file, samples::RiffChunk("WAVE", Bytes("x")));
  const std::string path = dir.Write("three.bin", file);
  ShowCounter searching(program.Form3());
  std::optional<bool> closed;
  // The timer can fire only when the search processes events, so the close lands in the middle of
  // it. The optional tells a close that never ran from one that was refused.
  QTimer::singleShot(0, [&] { closed = program.Form3().close(); });
  Open(path, SearchMethod::Alternate);
  ASSERT_TRUE(closed.has_value()) << "the search let events through";
  EXPECT_TRUE(*closed);
  EXPECT_EQ(LabelText(program.Form1(), "Label4"), "3") << "the search went on";
  // All three finds are listed although the window was closed, so closing it is not taken for
  // Stop.
  EXPECT_EQ(Items(List()), Numbers(3));
  Open(path);
  // The counter has watched both searches: one show for the search whose window was closed, one
  // for the search after it.
  EXPECT_EQ(searching.shows, 2) << "shown again by the next Open";
}

}  // namespace
}  // namespace tolvane::testing
