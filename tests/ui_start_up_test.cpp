// Start-up, the main window as it starts, and the small commands of its menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "samples/wave_builder.h"
#include "support/ui_program.h"
#include "ui/main/executable_path.h"

namespace tolvane::testing {
namespace {

using StartUpTest = UiProgram;

/// What the main window shows of the finds.
struct MainState {
  QString label2;
  QString label4;
  QStringList items;
  int selected;
  bool play;
  bool save;
  bool operator==(const MainState&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in MainState's namespace;
// without it a failed comparison would print the object's raw bytes.
void PrintTo(const MainState& state, std::ostream* out) {
  *out << "{" << state.label2.toStdString() << ", " << state.label4.toStdString() << ", "
       << state.items.join(',').toStdString() << ", selected " << state.selected << ", play "
       << state.play << ", save " << state.save << "}";
}

// Fills the members by position, so the order here must follow the struct: swapping the last two,
// both bool, would still compile and report Play's state as Save's.
MainState Capture(const TForm1& form) {
  return {LabelText(form, "Label2"),
          LabelText(form, "Label4"),
          Items(Child<QComboBox>(form, "ComboBox1")),
          Child<QComboBox>(form, "ComboBox1").currentIndex(),
          Child<QPushButton>(form, "playbutton").isEnabled(),
          Child<QPushButton>(form, "savebutton").isEnabled()};
}

const MainState kAfterStartUp{"none", "0", {}, -1, false, false};

TEST_F(StartUpTest, WindowsAreCreatedOnceAndOnlyTheMainWindowShows) {
  struct Window {
    // A reference rather than a copy, since the loop below tells the main window from the others
    // by address.
    QWidget& widget;
    const char* name;
    const char* caption;
  };
  // The caption is joined from adjacent literals, so TOLVANE_VERSION has to expand to a string
  // literal.
  const Window windows[] = {{program.Form1(), "Form1", "Tolvane! V" TOLVANE_VERSION},
                            {program.Form2(), "Form2", "About Tolvane!"},
                            {program.Form3(), "Form3", "Searching..."},
                            {program.Form4(), "Form4", "please wait"}};
  for (const Window& window : windows) {
    SCOPED_TRACE(window.name);
    EXPECT_EQ(window.widget.objectName(), window.name);
    EXPECT_EQ(window.widget.windowTitle(), window.caption);
    EXPECT_TRUE(window.widget.isWindow());
    if (&window.widget != &program.Form1()) {
      EXPECT_FALSE(window.widget.isVisible()) << "shown only by its command";
    }
    EXPECT_EQ(window.widget.minimumSize(), window.widget.maximumSize()) << "not resizable";
    EXPECT_FALSE(window.widget.testAttribute(Qt::WA_DeleteOnClose)) << "a close only hides it";
  }
  // The window is placed by its frame, which the window system reports
  // once the window is on screen.
  for (int wait = 0; wait < 100 && program.Form1().pos() != QPoint(200, 108); ++wait)
    QTest::qWait(10);
  // The wait above gives up after 100 rounds of 10 ms, about a second, and this check then reports
  // the position that was reached.
  EXPECT_EQ(program.Form1().pos(), QPoint(200, 108));
  const Qt::WindowFlags flags = program.Form1().windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// Text widths depend on the font in use, so labels that follow another are checked by their
// relation to it, while the buttons and the list have to sit at fixed coordinates.
TEST_F(StartUpTest, MainWindowControlsStartAsDesigned) {
  TForm1& form = program.Form1();
  const QWidget& client = *form.centralWidget();
  EXPECT_GE(client.width(), 185);
  EXPECT_GE(client.height(), 144);
  EXPECT_EQ(form.height(), form.menuBar()->height() + client.height()) << "client below the menu";

  struct LabelCase {
    const char* name;
    QPoint pos;
    int designedWidth;  // in the font the layout was made for
    const char* text;
    const char* follows;  // the label before it on the same line, if any
  };
  const LabelCase labels[] = {{"Label1", {8, 16}, 19, "File:", nullptr},
                              {"Label2", {32, 16}, 24, "none", "Label1"},
                              {"Label3", {8, 32}, 80, "Number of wavs:", nullptr},
                              {"Label4", {96, 32}, 6, "0", "Label3"},
                              {"Label5", {8, 64}, 64, "Wav number:", nullptr}};
  for (const LabelCase& c : labels) {
    SCOPED_TRACE(c.name);
    const QLabel& label = Child<QLabel>(form, c.name);
    EXPECT_EQ(label.text(), c.text);
    EXPECT_EQ(label.size(), label.sizeHint()) << "sized to its text";
    EXPECT_EQ(label.y(), c.pos.y());
    if (c.follows == nullptr) {
      EXPECT_EQ(label.x(), c.pos.x());
      continue;
    }
    const QLabel& before = Child<QLabel>(form, c.follows);
    EXPECT_GT(label.x(), before.geometry().right()) << "clear of " << c.follows;
    // Dereferenced without a check, so each follows must name an entry of labels; a misspelt one
    // would read past the table.
    const LabelCase& designedBefore =
        *std::find_if(std::begin(labels), std::end(labels),
                      [&](const LabelCase& l) { return l.name == c.follows; });
    // Label1 starts at 8 and was designed 19 wide, so it ends before 27 and Label2 can stand at
    // 32. With a wider font Label2 may move right, and then just the overlap check above applies
    // to its x.
    if (before.width() <= designedBefore.designedWidth) {
      EXPECT_EQ(label.x(), c.pos.x()) << "where designed when the text before it fits";
    }
  }

  struct ControlCase {
    const char* name;
    QRect geometry;
    const char* text;
    bool enabled;
  };
  const ControlCase controls[] = {{"playbutton", {8, 112, 75, 25}, "Play", false},
                                  {"savebutton", {96, 112, 75, 25}, "Save", false}};
  for (const ControlCase& c : controls) {
    SCOPED_TRACE(c.name);
    const QPushButton& button = Child<QPushButton>(form, c.name);
    EXPECT_EQ(button.geometry(), c.geometry);
    EXPECT_EQ(button.text(), c.text);
    EXPECT_EQ(button.isEnabled(), c.enabled);
  }
  const QComboBox& list = Child<QComboBox>(form, "ComboBox1");
  EXPECT_EQ(list.geometry(), QRect(96, 60, 73, 21));
  EXPECT_FALSE(list.isEditable()) << "selection only";
  EXPECT_EQ(Capture(form), kAfterStartUp);
}

TEST_F(StartUpTest, MenuHasItsItemsInOrderWithAccessKeysAndNoShortcuts) {
  QMenuBar& bar = Child<QMenuBar>(program.Form1(), "MainMenu1");
  QStringList barItems;
  for (const QAction* item : bar.actions())
    barItems.append(item->objectName() + "=" + item->text());
  EXPECT_EQ(barItems, QStringList({"m1=&File", "me2=&Search method", "me3=&About..."}));
  EXPECT_EQ(Item("me3").menu(), nullptr) << "About... is a command, not a submenu";

  // A separator has neither name nor text, so it appears as a bare "=" in the list for me2.
  const auto subItems = [&](const char* name) {
    QStringList texts;
    for (const QAction* item : Item(name).menu()->actions()) {
      texts.append(item->objectName() + "=" + item->text());
      EXPECT_TRUE(item->shortcut().isEmpty()) << item->objectName().toStdString();
    }
    return texts;
  };
  EXPECT_EQ(subItems("m1"), QStringList({"me1p1=&Open", "me1p2=&Close", "me1p4=&Finds...",
                                         "meSaveAll=Save &all...", "me1p3=E&xit"}));
  EXPECT_EQ(subItems("me2"),
            QStringList({"me2p1=&original", "me2p2=&alternate", "=", "meFormats=All sound &formats",
                         "meCompressed=Inside &compressed data"}));
  EXPECT_TRUE(Item("meFormats").isCheckable());
  EXPECT_FALSE(Item("meFormats").isChecked());
  EXPECT_EQ(Item("meFormats").actionGroup(), nullptr) << "a choice beside the methods";
  EXPECT_TRUE(Item("meCompressed").isCheckable());
  EXPECT_FALSE(Item("meCompressed").isChecked());
  EXPECT_EQ(Item("meCompressed").actionGroup(), nullptr);
  EXPECT_TRUE(Item("me2p1").isChecked());
  EXPECT_FALSE(Item("me2p2").isChecked());
  ASSERT_NE(Item("me2p1").actionGroup(), nullptr);
  EXPECT_EQ(Item("me2p1").actionGroup(), Item("me2p2").actionGroup());
  EXPECT_TRUE(Item("me2p1").actionGroup()->isExclusive()) << "drawn as radio items";
}

TEST_F(StartUpTest, RadioItemsKeepExactlyOneMethodMarked) {
  struct Case {
    std::vector<const char*> clicks;
    bool originalMarked;
  };
  // The second case clicks an item that is already marked: in an exclusive group it must stay
  // marked rather than toggle off.
  const Case cases[] = {{{"me2p2"}, false},
                        {{"me2p2", "me2p2"}, false},
                        {{"me2p1"}, true},
                        {{"me2p2", "me2p1"}, true}};
  for (const Case& c : cases) {
    // The cases share the fixture's one program, so each starts again from me2p1; the exclusive
    // group unmarks me2p2 along with it.
    Item("me2p1").setChecked(true);
    std::string trace;
    for (const char* click : c.clicks) {
      Item(click).trigger();
      trace += std::string(click) + " ";
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(Item("me2p1").isChecked(), c.originalMarked);
    EXPECT_EQ(Item("me2p2").isChecked(), !c.originalMarked);
  }
}

TEST_F(StartUpTest, FileCloseRightAfterStartUpChangesNothing) {
  Item("me1p2").trigger();
  EXPECT_EQ(Capture(program.Form1()), kAfterStartUp);
}

TEST_F(StartUpTest, FileCloseEmptiesTheWindowButKeepsTheTableAndTheFileName) {
  // A chunk with an empty payload takes 12 bytes, so the second find starts at offset 12.
  // WavePositions counts from 1, hence the argument 2 below.
  samples::Bytes file = samples::RiffChunk("WAVE", {});
  samples::Append(file, samples::RiffChunk("WAVE", Bytes("second")));
  const std::string path = dir.Write("two.bin", file);
  Open(path);
  ASSERT_EQ(LabelText(program.Form1(), "Label4"), "2");

  // Close clears what the window shows but leaves the table of finds filled, so Label4 says 0
  // while WaveCount() still says 2.
  Item("me1p2").trigger();
  EXPECT_EQ(Capture(program.Form1()), kAfterStartUp);
  EXPECT_EQ(program.State().Waves.WaveCount(), 2);
  EXPECT_EQ(program.State().Waves.WavePositions(2), 12);

  dialogs.openAnswers.push_back(std::nullopt);
  Item("me1p1").trigger();
  EXPECT_EQ(dialogs.openOffered.back(), QString::fromStdString(path)) << "offered again";
}

// The directory is dropped first, so the dot in "/dir.d/" does not count. What is left is cut at
// its first dot, then the first letter is kept and the rest made small: "TolVane.Test.bin" gives
// "TolVane", then "Tolvane". A file name that begins with a dot leaves nothing.
TEST(ApplicationTitleTest, IsTheFileNameUpToItsFirstDotCapitalisedAsTheFirstLetterWas) {
  const std::pair<QString, QString> cases[] = {
      {"/usr/bin/tolvane", "tolvane"},
      {"/x/Tolvane", "Tolvane"},
      {"/x/TOLVANE.EXE", "Tolvane"},
      {"/x/TolVane.Test.bin", "Tolvane"},
      {"/dir.d/ui_Tests", "ui_tests"},
      {"/x/\u00c4RGER.bin", "\u00c4rger"},
      {"/x/.hidden", ""},
      {"Tolvane", "Tolvane"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(ApplicationTitleOf(path), expected) << path.toStdString();
  }
}

/// Counts the close events that reach a window.
class CloseCounter : public QObject {
 public:
  // Qt drops the filter when this object is destroyed. The test below declares its counter after
  // the program, so the counter goes first.
  explicit CloseCounter(QWidget& window) { window.installEventFilter(this); }
  int closes = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) ++closes;
    // False passes the event on to the window, so counting does not keep FormClose from running.
    return false;
  }
};

// Each case needs a program of its own, since closing ends it; hence a plain TEST that builds in
// its loop what the other window tests get from UiProgram.
TEST(CloseTest, EveryWayOfClosingRunsFormCloseOnceAndEndsTheProgram) {
  struct Case {
    const char* name;
    std::function<void(Program&)> close;
  };
  const Case cases[] = {
      {"File > Exit", [](Program& p) { Child<QAction>(p.Form1(), "me1p3").trigger(); }},
      {"close button", [](Program& p) { p.Form1().close(); }},
      {"window system", [](Program& p) { p.Form1().windowHandle()->close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Locals are destroyed in reverse order, so the program is gone before the dialogs and
    // directories declared ahead of it.
    TempDir dir;
    const ScopedRuntimeDir runtime;
    ScriptedDialogs dialogs;
    Program program(dialogs, QString::fromStdString(dir.Path("tolvane")));
    // Both files are planted after the program was built, so its start-up cannot be what removes
    // them. One carries this process's id, the other that of a process no longer running.
    const std::string own = runtime.PlantTempWav(::getpid(), "played");
    const std::string crashed = runtime.PlantTempWav(DeadPid(), "from a run that crashed");
    const std::string users = dir.Write("temp.wav", Bytes("the user's own file"));
    // windowHandle() is null until Qt has made the native window, so the third case needs this
    // show() before its close.
    program.Form1().show();
    CloseCounter counter(program.Form1());
    EXPECT_EQ(RunEventLoop([&] { c.close(program); }), 0);
    // File > Exit has to reach the window as a close event just as the close button does, and
    // ending the program must not send a second one.
    EXPECT_EQ(counter.closes, 1);
    EXPECT_FALSE(std::filesystem::exists(own)) << "FormClose deletes temp.wav";
    EXPECT_FALSE(std::filesystem::exists(crashed));
    EXPECT_EQ(ReadAll(users), Bytes("the user's own file")) << "beside the program: not ours";
  }
}

}  // namespace
}  // namespace tolvane::testing
