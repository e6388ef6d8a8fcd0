// The window program under a window manager: where the windows' frames
// land on their first and later shows, their client sizes with the
// desktop's fonts, the keyboard, the list's drop-down, the error box, and
// the main window staying on screen through an Exit during a search.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "samples/wave_builder.h"
#include "support/sound_check.h"
#include "support/ui_program.h"
#include "ui/windows/frame_placement.h"
#include "ui/windows/progress_window.h"
#include "ui/windows/qt_dialogs.h"

namespace tolvane::testing {
namespace {

using Data = std::vector<std::uint8_t>;

/// Lets events through until condition holds; false after a bound that only
/// a window manager that never answers exceeds.
bool WaitFor(const std::function<bool()>& condition) {
  for (int wait = 0; wait < 500; ++wait) {
    if (condition()) return true;
    QTest::qWait(10);
  }
  return condition();
}

/// The frame as the window manager has drawn it, asked of the X server.
QRect Frame(const QWidget& window) {
  return window.geometry().marginsAdded(window.windowHandle()->frameMargins());
}

/// Whether the window is on screen inside a frame of the window manager.
bool Framed(const QWidget& window) {
  return window.isVisible() && window.windowHandle() != nullptr &&
         window.windowHandle()->isExposed() && !window.windowHandle()->frameMargins().isNull();
}

// The Motif hints' functions that come with a title-bar button: minimize,
// maximize, close. (openbox draws its buttons whatever a window offers;
// the window managers of the big desktops leave them out.)
constexpr std::uint32_t kClose = 1U << 5;
constexpr std::uint32_t kButtonFunctions = 1U << 3 | 1U << 4 | kClose;

/// The window functions a window offers its window manager in its Motif
/// hints, as the X server holds them; all of them when it names none.
std::uint32_t OfferedFunctions(const QWidget& window) {
  constexpr std::uint32_t kFunctionsGiven = 1, kAllFunctions = 1;
  xcb_connection_t* const connection =
      qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  constexpr char kName[] = "_MOTIF_WM_HINTS";
  auto* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
  if (atom == nullptr) return kAllFunctions;
  auto* reply = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()), atom->atom,
                       atom->atom, 0, 5),
      nullptr);
  std::uint32_t functions = kAllFunctions;
  if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 8) {
    const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    if ((hints[0] & kFunctionsGiven) != 0) functions = hints[1];
  }
  std::free(reply);
  std::free(atom);
  return functions;
}

/// Where a progress window's frame belongs: centred over the main window's,
/// the halves rounded down.
QPoint CentredOver(const QRect& main, const QRect& own) {
  return {CentredStart(main.x(), main.width(), own.width()),
          CentredStart(main.y(), main.height(), own.height())};
}

/// A client size within 3 pixels of the design in each direction.
::testing::AssertionResult NearDesign(const QSize& actual, const QSize& designed) {
  if (std::abs(actual.width() - designed.width()) <= 3 &&
      std::abs(actual.height() - designed.height()) <= 3) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual.width() << "x" << actual.height() << " instead of "
                                       << designed.width() << "x" << designed.height();
}

class DesktopTest : public UiProgram {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") {
      GTEST_SKIP() << "needs an X server with a window manager; ./dev test starts Xvfb and openbox";
    }
    ASSERT_TRUE(WaitFor([&] { return Framed(program.Form1()); })) << "no window manager framed it";
  }

  /// Moves the main window as the user would drag it, and waits until the
  /// window manager has done so.
  void DragMainWindowTo(QPoint frameTopLeft) {
    MoveFrame(program.Form1(), frameTopLeft);
    ASSERT_TRUE(WaitFor([&] { return Frame(program.Form1()).topLeft() == frameTopLeft; }));
  }

  /// Shows a modal box, runs check on it once it is framed, then closes it.
  void WithModal(const std::function<void()>& open, const std::function<void(QWidget&)>& check) {
    bool checked = false;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr || !WaitFor([&] { return Framed(*box); })) {
        ADD_FAILURE() << "no framed modal box";
      } else {
        check(*box);
        checked = true;
      }
      if (box != nullptr) box->close();
    });
    open();
    EXPECT_TRUE(checked);
  }

  QPushButton& Button(QWidget& window, const char* name) {
    return Child<QPushButton>(window, name);
  }
};

TEST_F(DesktopTest, TheMainWindowsFrameStartsAtItsDesignedCornerAroundTheDesignedClientArea) {
  EXPECT_EQ(Frame(program.Form1()).topLeft(), QPoint(200, 108));
  EXPECT_TRUE(NearDesign(program.Form1().centralWidget()->size(), {185, 144}));
}

TEST_F(DesktopTest, TheAboutBoxsFrameCoversTheMainWindowsCornerOnEveryShow) {
  for (const QPoint& mainAt : {QPoint(200, 108), QPoint(431, 277)}) {
    SCOPED_TRACE(mainAt.x());
    DragMainWindowTo(mainAt);
    WithModal([&] { Item("me3").trigger(); },
              [&](QWidget& about) {
                EXPECT_EQ(&about, &program.Form2());
                // A frame the window manager draws later than the show is
                // made up for once it is known.
                EXPECT_TRUE(WaitFor([&] { return Frame(about).topLeft() == mainAt; }))
                    << Frame(about).x() << "," << Frame(about).y();
                EXPECT_TRUE(NearDesign(about.size(), {302, 137}));
                EXPECT_EQ(OfferedFunctions(about) & kButtonFunctions, kClose)
                    << "only a close button";
              });
  }
}

TEST_F(DesktopTest, ProgressWindowsAreCentredOverTheMainWindowsFrameOnEveryShow) {
  struct Window {
    QWidget& widget;
    QSize designed;
  };
  const Window windows[] = {{program.Form3(), {164, 43}}, {program.Form4(), {104, 27}}};
  for (const Window& window : windows) {
    SCOPED_TRACE(window.widget.objectName().toStdString());
    for (const QPoint& mainAt : {QPoint(200, 108), QPoint(517, 333)}) {
      SCOPED_TRACE(mainAt.x());
      DragMainWindowTo(mainAt);
      window.widget.show();
      ASSERT_TRUE(WaitFor([&] { return Framed(window.widget); }));
      auto centred = [&] {
        const QRect own = Frame(window.widget);
        return own.topLeft() == CentredOver(Frame(program.Form1()), own);
      };
      EXPECT_TRUE(WaitFor(centred)) << Frame(window.widget).x() << "," << Frame(window.widget).y();
      EXPECT_TRUE(NearDesign(window.widget.size(), window.designed));
      EXPECT_EQ(OfferedFunctions(window.widget) & kButtonFunctions, 0U) << "no title-bar button";
      window.widget.hide();
    }
  }
}

TEST_F(DesktopTest, TheErrorBoxIsCentredOverTheMainWindow) {
  DragMainWindowTo({600, 500});
  QtDialogs realDialogs;
  WithModal([&] { realDialogs.ShowError(&program.Form1(), "Tolvane", "Datei nicht gefunden."); },
            [&](QWidget& box) {
              auto offset = [&] { return Frame(box).center() - Frame(program.Form1()).center(); };
              // Rounding of the halves aside.
              EXPECT_TRUE(WaitFor([&] { return offset().manhattanLength() <= 2; }))
                  << offset().x() << "," << offset().y();
            });
}

TEST_F(DesktopTest, EnterOnAFocusedButtonPressesIt) {
  DiskAudio device(dir.Path("device.raw"));
  const std::string tone = SoxTone(dir, "tone.wav", {"-b", "16"}, 8000, 1);
  Data file = samples::JunkBytes(9, 2);
  samples::Append(file, ReadAll(tone));
  Open(dir.Write("searched.bin", file));
  TForm3& searching = program.Form3();
  searching.SetStopVisible(true);
  struct Case {
    const char* name;
    QPushButton& button;
    Qt::Key key;
    std::function<bool()> pressed;
  };
  const Case cases[] = {
      {"Play", Button(program.Form1(), "playbutton"), Qt::Key_Return,
       [&] { return program.Form1().Player().IsOpen(); }},
      {"Save", Button(program.Form1(), "savebutton"), Qt::Key_Enter,
       [&] { return dialogs.saveOffered.size() == 1; }},
      {"Stop", Button(searching, "stop_button"), Qt::Key_Return,
       [&] { return program.State().StopRequested.load(); }},
  };
  dialogs.saveAnswers.push_back(std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget& window = *c.button.window();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    c.button.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &c.button);
    QTest::keyClick(&c.button, c.key);
    EXPECT_TRUE(c.pressed());
  }
  searching.hide();
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(DesktopTest, TheFocusedControlShowsItsMarkFromTheStartAndAfterAClick) {
  // Qt draws the focus mark of a control only in a window that counts as
  // navigated by keyboard; activating a window or clicking ends that.
  program.Form1().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program.Form1()));
  EXPECT_EQ(QApplication::focusWidget(), &List()) << "the first in the tab order";
  EXPECT_TRUE(program.Form1().testAttribute(Qt::WA_KeyboardFocusChange));
  Open("/dev/null");
  QTest::mouseClick(&Control("playbutton"), Qt::LeftButton);
  List().setFocus(Qt::MouseFocusReason);
  EXPECT_TRUE(program.Form1().testAttribute(Qt::WA_KeyboardFocusChange));
  WithModal([&] { Item("me3").trigger(); },
            [&](QWidget& about) {
              EXPECT_EQ(QApplication::focusWidget(), &Button(about, "Button1"));
              EXPECT_TRUE(about.testAttribute(Qt::WA_KeyboardFocusChange));
            });
}

TEST_F(DesktopTest, TheListDropsDownBelowItsBoxAboutTenEntriesHighAndScrolls) {
  Data file;
  for (int n = 0; n < 73; ++n) samples::Append(file, samples::RiffChunk("WAVE", {}));
  Open(dir.Write("seventy-three.bin", file));
  QComboBox& list = List();
  ASSERT_EQ(list.count(), 73);
  list.showPopup();
  QAbstractItemView& view = *list.view();
  QWidget& popup = *view.window();
  ASSERT_TRUE(WaitFor([&] { return popup.isVisible(); }));
  const QRect box(list.mapToGlobal(QPoint()), list.size());
  EXPECT_GE(popup.geometry().top(), box.bottom()) << "below the box, not over it";
  const int entry = view.sizeHintForRow(0);
  EXPECT_GE(entry, 13);
  EXPECT_LE(entry, 16) << "close to the designed 13 pixels";
  const int shown = view.viewport()->height() / entry;
  EXPECT_GE(shown, 8);
  EXPECT_LE(shown, 10);
  EXPECT_TRUE(view.verticalScrollBar()->isVisible());
  list.hidePopup();
}

TEST_F(DesktopTest, ALongPathKeepsItsTextAndShowsWholeAsTheToolTip) {
  const std::string longName = std::string(120, 'x') + ".bin";
  const std::string path = dir.Write(longName, Data{});
  Open(path);
  QLabel& label = Label(program.Form1(), "Label2");
  EXPECT_EQ(label.text(), QString::fromStdString(path));
  EXPECT_EQ(label.toolTip(), QString::fromStdString(path));
  Item("me1p2").trigger();
  EXPECT_EQ(label.toolTip(), "") << "\"none\" fits";
  Open("/dev/null");
  EXPECT_EQ(label.text(), "/dev/null");
  EXPECT_EQ(label.toolTip(), "") << "a path that fits needs none";
}

/// Four empty RIFF WAVE chunks.
std::string FourWaves(const TempDir& dir) {
  Data file;
  for (int n = 0; n < 4; ++n) samples::Append(file, samples::RiffChunk("WAVE", {}));
  return dir.Write("four.bin", file);
}

/// Starts command in the event loop and chooses File > Exit at the first
/// pump that progress, the window the command shows meanwhile, sees: the
/// main window stays framed on screen while the command goes on, and the
/// program ends once it has returned.
void ExpectExitWaitsForTheCommand(Program& program, QWidget& progress,
                                  const std::function<void()>& command) {
  std::vector<bool> onScreen;
  bool exited = false;
  bool onScreenAtTheEnd = false;
  const int result = RunEventLoop([&] {
    QMetaObject::invokeMethod(
        &progress,
        [&] {
          Child<QAction>(program.Form1(), "me1p3").trigger();
          exited = true;
          for (int pump = 0; pump < 2; ++pump) {
            QTest::qWait(30);
            onScreen.push_back(Framed(program.Form1()));
          }
        },
        Qt::QueuedConnection);
    command();
    onScreenAtTheEnd = Framed(program.Form1());
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(exited);
  EXPECT_EQ(onScreen, (std::vector<bool>{true, true}));
  EXPECT_TRUE(onScreenAtTheEnd);
}

TEST_F(DesktopTest, ExitDuringASearchKeepsTheMainWindowOnScreenUntilTheSearchIsDone) {
  const std::string path = FourWaves(dir);
  ExpectExitWaitsForTheCommand(program, program.Form3(), [&] { Open(path); });
}

TEST_F(DesktopTest, ExitDuringSaveAllKeepsTheMainWindowOnScreenUntilAllAreSaved) {
  Open(FourWaves(dir));
  const std::string folder = dir.Path("sounds");
  dialogs.folderAnswers.push_back(QString::fromStdString(folder));
  ExpectExitWaitsForTheCommand(program, Child<QWidget>(program.Form1(), "Saving"),
                               [&] { Item("meSaveAll").trigger(); });
  EXPECT_EQ(Listing(folder).size(), 4U);
}

TEST_F(DesktopTest, TheFindsWindowOpensInItsFrameInsideTheScreensAvailableArea) {
  Item("me1p4").trigger();
  const QWidget& finds = Child<QWidget>(program.Form1(), "Finds");
  ASSERT_TRUE(WaitFor([&] { return Framed(finds); }));
  const QRect area = finds.screen()->availableGeometry();
  EXPECT_TRUE(WaitFor([&] { return area.contains(Frame(finds)); }))
      << Frame(finds).x() << "," << Frame(finds).y() << " " << Frame(finds).width() << "x"
      << Frame(finds).height() << " in " << area.width() << "x" << area.height();
}

}  // namespace
}  // namespace tolvane::testing
