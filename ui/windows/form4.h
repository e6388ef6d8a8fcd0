// TForm4, the please-wait window: shown by Save and Play while a find is
// copied out of the searched file.
#pragma once

#include "progress_window.h"

class QLabel;

namespace tolvane {

class TForm4 final : public ProgressWindow {
 public:
  TForm4(const QWidget& mainWindow, ErrorBox& errorBox);

  /// Shows "done of total" in place of the window's own text, for a
  /// command that saves several finds; ShowOwnText() brings that back.
  void ShowCount(int done, int total);
  void ShowOwnText();

 private:
  QLabel* label1_;
};

}  // namespace tolvane
