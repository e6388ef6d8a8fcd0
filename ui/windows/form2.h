// TForm2, the About box: the program's icon, name and version, credits, and
// where to find more. Shown modally by About...
#pragma once

#include <QDialog>

#include "error_box.h"

class QLabel;

namespace tolvane {

class TForm2 final : public QDialog {
 public:
  TForm2(const QWidget& mainWindow, ErrorBox& errorBox);

 protected:
  void showEvent(QShowEvent* event) override;
  /// Escape closes nothing here: OK is no cancel button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  /// Puts the box's top-left corner on the main window's, wherever that is.
  void FormShow();
  void Button1Click();

  const QWidget& mainWindow_;
  ErrorBox& errorBox_;
  QLabel* Image1;
};

}  // namespace tolvane
