// The error box: the one guard around every handler, its text and caption.
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/errors.h"
#include "support/ui_program.h"
#include "ui/windows/error_box.h"

namespace tolvane::testing {
namespace {

// Guard runs a handler and turns whatever it throws into one entry in the dialogs' error list,
// which the tests read back. The table fixes the text rule: a full stop is added unless the text
// is empty or already ends in '.', ')' or '-'. "disk on fire" gains one, while "done." stays as it
// is.
TEST(ErrorBoxTest, ShowsWhateverLeavesAHandlerWithTheFullStopRule) {
  struct Case {
    const char* name;
    std::function<void()> handler;
    const char* text;
  };
  const Case cases[] = {
      {"missing file", [] { throw IoError(2); }, "Datei nicht gefunden."},
      {"ends in ')'", [] { throw IoError(100); }, "Lesen nach Dateiende (EOF)"},
      {"other code", [] { throw IoError(1005); }, "I/O-Fehler 1005."},
      {"range", [] { throw RangeError(); }, "Bereichsüberschreitung."},
      {"any std::exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire."},
      {"ends in '-'", [] { throw std::logic_error("a-"); }, "a-"},
      {"ends in '.'", [] { throw std::runtime_error("done."); }, "done."},
      {"empty text", [] { throw std::runtime_error(""); }, ""},
      {"not an exception", [] { throw 42; }, "Unbekannter Fehler."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh dialogs for each case, so a count of one means this handler's error and not an earlier
    // one.
    ScriptedDialogs dialogs;
    ErrorBox box(dialogs, "Caption");
    box.Guard(c.handler);
    // Stops the test here if nothing was recorded, since the next lines index the first entry.
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].caption, "Caption");
    EXPECT_EQ(dialogs.errors[0].text, QString::fromUtf8(c.text));
  }
}

TEST(ErrorBoxTest, AHandlerThatSucceedsShowsNothing) {
  ScriptedDialogs dialogs;
  ErrorBox box(dialogs, "Caption");
  bool ran = false;
  box.Guard([&] { ran = true; });
  // Tells a handler that ran without error from one that was never called; both leave the list
  // empty.
  EXPECT_TRUE(ran);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST(ErrorBoxTest, AnErrorInACommandShowsTheBoxAndTheProgramGoesOn) {
  TempDir dir;
  ScriptedDialogs dialogs;
  // Built after the directory and the dialogs, so it is destroyed before them.
  Program program(dialogs, QString::fromStdString(dir.Path("TolVane.Test.bin")));
  program.Form1().show();
  QAction& open = Child<QAction>(program.Form1(), "me1p1");

  // The answer has to be waiting before the trigger, because the command asks for its file name
  // while it runs.
  dialogs.openAnswers.push_back(QString::fromStdString(dir.Path("missing.bin")));
  open.trigger();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].caption, "Tolvane") << "the title from the executable's name";
  EXPECT_EQ(dialogs.errors[0].text, "Datei nicht gefunden.");
  EXPECT_EQ(dialogs.errors[0].parent, &program.Form1()) << "centred over the main window";

  // The smallest wave file used here: 12 bytes, whose size field of 4 counts just the "WAVE" that
  // follows it.
  const std::string good = dir.Write("good.bin", Cat({Bytes("RIFF"), Le32(4), Bytes("WAVE")}));
  dialogs.openAnswers.push_back(QString::fromStdString(good));
  open.trigger();
  // Still one: the first error stays in the list and the second open adds none.
  EXPECT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(LabelText(program.Form1(), "Label4"), "1");
}

}  // namespace
}  // namespace tolvane::testing
