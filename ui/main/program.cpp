/*
 * Builds the error box before the windows that take it, then makes the finished Form1 the window
 * that the box belongs to.
 */
#include "program.h"

#include <QApplication>

#include "executable_path.h"
#include "ui/windows/main_icon.h"

namespace tolvane {

Program::Program(Dialogs& dialogs, const QString& executablePath)
    : dialogs_(dialogs),
      errorBox_(dialogs, ApplicationTitleOf(executablePath)),
      form1_(*this),
      form2_(form1_, errorBox_),
      form3_(form1_, state_, errorBox_),
      form4_(form1_, errorBox_) {
  errorBox_.SetOwner(&form1_);
  QApplication::setWindowIcon(MainIcon());
}

}  // namespace tolvane
