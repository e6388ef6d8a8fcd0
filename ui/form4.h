// TForm4, the please-wait window: shown by Save and Play while a find is
// copied out of the searched file.
#pragma once

#include "progress_window.h"

namespace tolvane {

class TForm4 final : public ProgressWindow {
 public:
  TForm4(const QWidget& mainWindow, ErrorBox& errorBox);
};

}  // namespace tolvane
