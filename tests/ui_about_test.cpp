// The About box: content, placement over the main window, its modal loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/ui_program.h"
#include "ui/windows/main_icon.h"

namespace tolvane::testing {
namespace {

using AboutTest = UiProgram;

// The modal tests further down share one pattern. They queue a zero timer first and then trigger
// "me3", because that call returns only once the box has closed, so their checks must run inside
// the box's own event loop. This test needs no loop: it reads the child widgets of Form2 by object
// name, and their positions are relative to the box, not to the screen.
TEST_F(AboutTest, ShowsNameVersionCreditsAndWhereToFindMore) {
  TForm2& about = program.Form2();
  EXPECT_EQ(LabelText(about, "Label1"), "Tolvane! Version " TOLVANE_VERSION);
  EXPECT_EQ(Label(about, "Label1").pos(), QPoint(56, 8));
  EXPECT_TRUE(LabelText(about, "Label2").contains("the Tolvane! developers"));
  EXPECT_EQ(Label(about, "Label2").pos(), QPoint(56, 24));
  EXPECT_EQ(LabelText(about, "Label3"), "Read the readme.txt - Lies die Liesmich.txt Datei");
  EXPECT_TRUE(LabelText(about, "Label4").contains("tolvane@example.org"));
  EXPECT_TRUE(LabelText(about, "Label5").contains("https://tolvane.example.org"));
  // The designed 302 by 137 is a lower bound here, so a larger box passes, while the positions of
  // the labels and the button are fixed.
  EXPECT_GE(about.width(), 302);
  EXPECT_GE(about.height(), 137);
  struct Row {
    const char* name;
    int top;
  };
  for (const Row& row : {Row{"Label3", 48}, Row{"Label4", 64}, Row{"Label5", 80}}) {
    SCOPED_TRACE(row.name);
    const QLabel& label = Label(about, row.name);
    EXPECT_EQ(label.y(), row.top);
    // A label exactly as large as its hint hugs its text, so centring the label centres the words
    // too.
    EXPECT_EQ(label.size(), label.sizeHint());
    EXPECT_GE(label.x(), 0);
    // 151 is half of the designed width of 302. A label 201 wide can start at 50 or 51, giving a
    // centre of 150.5 or 151.5; the tolerance of 1 accepts both.
    EXPECT_NEAR(label.x() + label.width() / 2.0, 151, 1) << "centred on the client area";
  }
  const QPushButton& ok = Child<QPushButton>(about, "Button1");
  EXPECT_EQ(ok.text(), "OK");
  EXPECT_EQ(ok.geometry(), QRect(113, 104, 75, 25));
  EXPECT_FALSE(ok.isDefault());
}

TEST_F(AboutTest, ShowsTheProgramsOwnIconAtItsNaturalSize) {
  const QLabel& image = Label(program.Form2(), "Image1");
  EXPECT_EQ(image.geometry(), QRect(8, 8, 33, 33));
  const QImage shown = image.pixmap().toImage();
  const QImage icon = MainIcon().pixmap(32, 32).toImage();
  EXPECT_EQ(shown.size(), QSize(32, 32));
  EXPECT_EQ(shown, icon);
  EXPECT_EQ(QApplication::windowIcon().pixmap(32, 32).toImage(), icon);
  // The comparisons above would also hold if both sides were the same empty picture, so the
  // distinct pixel values are counted as well.
  QSet<QRgb> colours;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) colours.insert(icon.pixel(x, y));
  }
  EXPECT_GE(colours.size(), 4) << "a picture, not a blank square";
}

TEST(MainIconTest, HoldsAPictureDrawnForEverySizeTheDesktopAsksFor) {
  const QIcon icon = MainIcon();
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    // QIcon scales a larger picture down when it lacks the size asked for, so the pixmap's size
    // alone would not prove that this size exists.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    const QImage picture = icon.pixmap(size, size).toImage();
    EXPECT_EQ(picture.size(), QSize(size, size));
    EXPECT_TRUE(picture.hasAlphaChannel());
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "a transparent corner, no square backdrop";
    EXPECT_EQ(qAlpha(picture.pixel(size / 2, size / 2)), 255) << "an opaque middle";
  }
}

TEST_F(AboutTest, OpensModallyOnTheMainWindowsCornerAndOnlyOkClosesIt) {
  // The second reaches past the right and bottom edges of the screen; the
  // box is not moved back onto it.
  const QPoint mainPositions[] = {{200, 108}, {700, 520}};
  for (const QPoint& at : mainPositions) {
    SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
    program.Form1().move(at);
    bool checked = false;
    // Must be queued before the trigger below: the timer fires inside the modal loop, while the
    // box is open.
    QTimer::singleShot(0, [&] {
      TForm2& about = program.Form2();
      EXPECT_EQ(QApplication::activeModalWidget(), &about);
      EXPECT_EQ(about.pos(), program.Form1().pos());
      QTest::keyClick(&about, Qt::Key_Escape);
      EXPECT_TRUE(about.isVisible()) << "Escape closes nothing";
      // This click ends the modal loop; without it the trigger would not return.
      QTest::mouseClick(&Child<QPushButton>(about, "Button1"), Qt::LeftButton);
      checked = true;
    });
    Item("me3").trigger();  // returns when the box has been closed
    // Shows that the timer's checks really ran; had they been skipped, none of them could have
    // failed.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(program.Form2().isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(AboutTest, EnterOnTheFocusedOkButtonClosesIt) {
  bool pressed = false;
  QTimer::singleShot(0, [&] {
    QPushButton& ok = Child<QPushButton>(program.Form2(), "Button1");
    // The button is not the default one, so it is given the focus before Enter is sent to it.
    ok.setFocus();
    QTest::keyClick(&ok, Qt::Key_Return);
    pressed = true;
  });
  Item("me3").trigger();
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(program.Form2().isVisible());
}

}  // namespace
}  // namespace tolvane::testing
