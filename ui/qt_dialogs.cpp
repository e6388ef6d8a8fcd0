/*
 * Asks for files and folders with modal Qt dialogs and returns the chosen path, or nullopt when
 * the user cancels or nothing is selected.
 */
#include "qt_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tolvane {
namespace {

std::optional<QString> AskFile(QWidget* parent, const QString& current,
                               QFileDialog::AcceptMode mode, const QString& filter) {
  QFileDialog dialog(parent);
  // With DontConfirmOverwrite the dialog accepts an existing file without asking, so that question
  // is left to the caller. HideNameFilterDetails drops the pattern in brackets, so "*.* (*)" is
  // shown as "*.*".
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                    QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(mode);
  // AnyFile also accepts a name that does not exist, which saving needs; after AskOpenFile the
  // caller may therefore meet a missing file.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  if (!current.isEmpty()) dialog.selectFile(current);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

}  // namespace

std::optional<QString> QtDialogs::AskOpenFile(QWidget* parent, const QString& current) {
  // Qt's "*.*" would hide names without a dot; the label stays "*.*".
  return AskFile(parent, current, QFileDialog::AcceptOpen, QStringLiteral("*.* (*)"));
}

std::optional<QString> QtDialogs::AskSaveFile(QWidget* parent, const QString& current) {
  return AskFile(parent, current, QFileDialog::AcceptSave, QStringLiteral("*.wav (*.wav)"));
}

std::optional<QString> QtDialogs::AskFolder(QWidget* parent, const QString& current) {
  QFileDialog dialog(parent);
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  if (!current.isEmpty()) dialog.setDirectory(current);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void QtDialogs::ShowError(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  // Keeps a path or message that contains something like <b> from being shown as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace tolvane
