// The real dialogs: Qt's own file dialogs (never the desktop's native ones,
// so that they look and behave alike everywhere) and a QMessageBox.
#pragma once

#include "dialogs.h"

namespace tolvane {

class QtDialogs final : public Dialogs {
 public:
  /// Filter "*.*", matching every file, with or without a dot.
  std::optional<QString> AskOpenFile(QWidget* parent, const QString& current) override;
  /// Filter "*.wav"; adds no extension of its own.
  std::optional<QString> AskSaveFile(QWidget* parent, const QString& current,
                                     const QString& extension) override;
  /// Folders only; an existing one is chosen (the dialog can make one).
  std::optional<QString> AskFolder(QWidget* parent, const QString& current) override;
  void ShowError(QWidget* parent, const QString& caption, const QString& text,
                 const QString& explanation = {}) override;
  Taken AskTaken(QWidget* parent, const QString& folder, int taken, int total) override;
  void ShowSummary(QWidget* parent, const QString& caption, const QString& text,
                   const QList<SummaryRow>& rows) override;
};

}  // namespace tolvane
