// Tolvane!: the window program. Start-up in the fixed order: the
// application object, the four windows (Form1 first, the main window), the
// event loop until the main window closes.
#include <QApplication>

#include "ui/program.h"
#include "ui/qt_dialogs.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tolvane::QtDialogs dialogs;
  tolvane::Program program(dialogs, QCoreApplication::applicationFilePath());
  program.Form1().show();
  return QApplication::exec();
}
