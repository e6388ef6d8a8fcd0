// The window that Save all and Save selected show while they write: how
// many of the finds are through, and a Stop button. Stop and the window's
// close box both ask the run to end; the file under way is then removed and
// the finished ones are kept.
#pragma once

#include <QDialog>
#include <atomic>

class QLabel;
class QPushButton;

namespace tolvane {

class SavingWindow final : public QDialog {
 public:
  /// A modeless window of owner's own, centred over it when shown.
  explicit SavingWindow(QWidget& owner);

  /// "done of total".
  void ShowCount(int done, int total);
  /// Set once the user has asked the run to stop; read between the blocks
  /// of every copy. Cleared by each show.
  const std::atomic<bool>& StopRequested() const { return stop_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  /// Esc: as Stop, not a hide.
  void reject() override;

 private:
  QLabel* count_;
  void RequestStop();

  QPushButton* stopButton_;
  std::atomic<bool> stop_{false};
};

}  // namespace tolvane
