// A fresh window program per test, driven through its real widgets (found
// by object name) with the dialogs scripted.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "engine/search.h"
#include "support/scoped_env.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "ui/main/program.h"

/// Lets GoogleTest print Qt's strings readably.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tolvane::testing {

/// The child of parent named name; a missing one ends the test.
template <class T>
T& Child(const QObject& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) throw std::runtime_error(std::string("no child named ") + name);
  return *child;
}

QString LabelText(const QWidget& window, const char* name);
QStringList Items(const QComboBox& list);
/// "1" .. count.
QStringList Numbers(int count);

/// Runs the event loop with action as its first event and returns exec()'s
/// result; -1 when the loop still ran long after the action, that is, when
/// the program failed to end.
int RunEventLoop(const std::function<void()>& action);

/// Lets the pending events through until condition holds; WaitUntil()
/// (wait_until.h) for what the event loop brings about.
void PumpUntil(const std::function<bool()>& condition);

/// Counts the show and hide events a widget receives.
class ShowCounter : public QObject {
 public:
  explicit ShowCounter(QWidget& widget);
  int shows = 0;
  int hides = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

/// XDG_RUNTIME_DIR for one test: a fresh directory of mode 0700.
class ScopedRuntimeDir {
  TempDir root_;  // first: path is made inside it

 public:
  ScopedRuntimeDir();
  /// Where the copy of the program with this pid keeps "temp.wav".
  std::string CopyDir(long pid) const;
  /// CopyDir() of this process, with "temp.wav".
  std::string TempWav() const;
  /// Leaves "temp.wav" holding text in CopyDir(pid), as that copy would;
  /// returns its path.
  std::string PlantTempWav(long pid, const std::string& text) const;

  const std::string path;

 private:
  ScopedEnv env_;
};

/// The pid of a process that has ended (and been reaped).
long DeadPid();

/// The program as start-up leaves it: its executable "tolvane" in a scratch
/// directory (which gives its title), a runtime directory of its own, Form1
/// shown.
class UiProgram : public ::testing::Test {
 protected:
  UiProgram();

  QAction& Item(const char* name) { return Child<QAction>(program.Form1(), name); }
  QLabel& Label(QWidget& window, const char* name) { return Child<QLabel>(window, name); }
  QComboBox& List() { return Child<QComboBox>(program.Form1(), "ComboBox1"); }
  QWidget& Control(const char* name) { return Child<QWidget>(program.Form1(), name); }

  /// Marks the method's menu item and runs File > Open on path.
  void Open(const std::string& path, SearchMethod method = SearchMethod::Original);
  /// Selects list entry index and clicks Save, answering the dialog with path.
  void Save(int index, const std::string& path);

  TempDir dir;
  ScopedRuntimeDir runtime;
  ScriptedDialogs dialogs;
  Program program;
};

}  // namespace tolvane::testing
