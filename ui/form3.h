// TForm3, the Searching window: shown by File > Open while a file is
// searched, with the running count of finds and, for the alternate method,
// a Stop button.
#pragma once

#include <cstdint>

#include "progress_window.h"
#include "scan/scan_state.h"

class QLabel;
class QPushButton;

namespace tolvane {

class TForm3 final : public ProgressWindow {
 public:
  TForm3(const QWidget& mainWindow, ScanState& state, ErrorBox& errorBox);

  /// Shows count as the number of finds so far (it may pass MaxWaves).
  void ShowFound(std::uint64_t count);
  /// Whether the next show offers Stop; the choice stays until changed.
  void SetStopVisible(bool visible);

 protected:
  /// Centres the window and sets the counter to "0".
  void FormShow() override;

 private:
  /// Asks the running search to stop at its next poll; more clicks change nothing.
  void stop_buttonClick();

  ScanState& state_;
  QLabel* Label3;
  QPushButton* stop_button;
};

}  // namespace tolvane
