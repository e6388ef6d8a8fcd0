// Tolvane!: the window program. Start-up in the fixed order: the
// application object, the four windows (Form1 first, the main window), the
// event loop until the main window closes. A FILE on the command line is
// opened once the event loop runs.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <iostream>

#include "ui/main/command_line.h"
#include "ui/main/program.h"
#include "ui/windows/qt_dialogs.h"

int main(int argc, char** argv) {
  const tolvane::StartRequest start =
      tolvane::ReadCommandLine({argv + 1, argv + argc}, std::cout, std::cerr);
  if (start.exitStatus) return *start.exitStatus;
  // Qt reads none of the arguments: they are ours, read above.
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  tolvane::QtDialogs dialogs;
  tolvane::Program program(dialogs, QCoreApplication::applicationFilePath());
  program.Form1().show();
  if (start.file) {
    QTimer::singleShot(0, &program.Form1(),
                       [&form1 = program.Form1(), file = QFile::decodeName(start.file->c_str())] {
                         form1.OpenFile(file);
                       });
  }
  return QApplication::exec();
}
