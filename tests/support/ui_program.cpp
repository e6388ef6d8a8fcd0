/*
 * Drives the window program from inside the test process. UiProgram triggers real menu items and
 * buttons, after queueing the answers that the scripted dialogs will give. RunEventLoop() and
 * PumpUntil() let Qt deliver events, while ScopedRuntimeDir and DeadPid() set up the per-process
 * directories and pids that tests need.
 */
#include "support/ui_program.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

namespace tolvane::testing {

QString LabelText(const QWidget& window, const char* name) {
  return Child<QLabel>(window, name).text();
}

QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items.append(list.itemText(i));
  return items;
}

QStringList Numbers(int count) {
  QStringList numbers;
  for (int n = 1; n <= count; ++n) numbers.append(QString::number(n));
  return numbers;
}

int RunEventLoop(const std::function<void()>& action) {
  // The zero timer fires only once exec() is running, so an exit requested by action ends this
  // loop.
  QTimer::singleShot(0, action);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  // The watchdog is local, so returning before its 30 seconds are up cancels it.
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  watchdog.start(30000);
  return QApplication::exec();
}

void PumpUntil(const std::function<bool()>& condition) {
  WaitUntil([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

ShowCounter::ShowCounter(QWidget& widget) { widget.installEventFilter(this); }

bool ShowCounter::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Show) ++shows;
  if (event->type() == QEvent::Hide) ++hides;
  // False passes the event on, so the widget still handles it.
  return false;
}

ScopedRuntimeDir::ScopedRuntimeDir() : path(root_.Path("run")) {
  ::mkdir(path.c_str(), 0700);
  env_.Set("XDG_RUNTIME_DIR", path);
}

std::string ScopedRuntimeDir::CopyDir(long pid) const {
  return path + "/tolvane/" + std::to_string(pid) + "/";
}

std::string ScopedRuntimeDir::TempWav() const { return CopyDir(::getpid()) + "temp.wav"; }

std::string ScopedRuntimeDir::PlantTempWav(long pid, const std::string& text) const {
  std::filesystem::create_directories(CopyDir(pid));
  const std::string file = CopyDir(pid) + "temp.wav";
  std::ofstream(file) << text;
  return file;
}

long DeadPid() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream buffers the child copied from the test process.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // The pid is returned only after waitpid, since an unreaped child would still count as an
  // existing process.
  return child;
}

UiProgram::UiProgram() : program(dialogs, QString::fromStdString(dir.Path("tolvane"))) {
  program.Form1().show();
}

void UiProgram::Open(const std::string& path, SearchMethod method) {
  Item(method == SearchMethod::Original ? "me2p1" : "me2p2").trigger();
  // The answer has to be queued before the trigger, which can open the dialog at once.
  dialogs.openAnswers.push_back(QString::fromStdString(path));
  Item("me1p1").trigger();
}

void UiProgram::Save(int index, const std::string& path) {
  List().setCurrentIndex(index);
  dialogs.saveAnswers.push_back(QString::fromStdString(path));
  QTest::mouseClick(&Child<QPushButton>(program.Form1(), "savebutton"), Qt::LeftButton);
}

}  // namespace tolvane::testing
