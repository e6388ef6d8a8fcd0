// TForm3, the Searching window: shown by File > Open while a file is
// searched, with the running count of finds and, for the alternate method,
// a Stop button.
#pragma once

#include <QSize>
#include <cstdint>

#include "engine/scan_state.h"
#include "progress_window.h"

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
  /// Whether the window has a line for how far the search is (below the
  /// count, the window grown for it); the choice stays until changed.
  void SetProgressVisible(bool visible);
  /// Shows done of total bytes searched and, where there are any, the
  /// streams of compressed data decoded, on that line.
  void ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t streams);

 protected:
  /// Centres the window and sets the counter to "0".
  void FormShow() override;

 private:
  /// Asks the running search to stop at its next poll; more clicks change nothing.
  void stop_buttonClick();

  ScanState& state_;
  QLabel* Label3;
  QPushButton* stop_button;
  QLabel* progress_;
  /// The window's size without the progress line.
  QSize compact_;
};

}  // namespace tolvane
