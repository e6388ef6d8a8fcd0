#include "qt_dialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "summary_box.h"
#include "window_fit.h"

namespace tolvane {
namespace {

std::optional<QString> AskFile(QWidget* parent, const QString& current,
                               QFileDialog::AcceptMode mode, const QString& filter) {
  QFileDialog dialog(parent);
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                    QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  if (!current.isEmpty()) dialog.selectFile(current);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

/// A message box whose frame is centred over its parent's frame on its
/// first show too (Qt centres the client area before the window manager
/// has framed the box, which leaves it a title bar's height too high), and
/// never reaches past the screen's available area.
class PlacedMessageBox final : public QMessageBox {
 public:
  PlacedMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                   QMessageBox::StandardButtons buttons, QWidget* parent)
      : QMessageBox(icon, caption, text, buttons, parent) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // sizes the box to its text
    CentreOver(*this, parentWidget());
  }
};

}  // namespace

std::optional<QString> QtDialogs::AskOpenFile(QWidget* parent, const QString& current) {
  // Qt's "*.*" would hide names without a dot; the label stays "*.*".
  return AskFile(parent, current, QFileDialog::AcceptOpen, QStringLiteral("*.* (*)"));
}

std::optional<QString> QtDialogs::AskSaveFile(QWidget* parent, const QString& current,
                                              const QString& extension) {
  return AskFile(parent, current, QFileDialog::AcceptSave,
                 QStringLiteral("*.%1 (*.%1)").arg(extension));
}

std::optional<QString> QtDialogs::AskFolder(QWidget* parent, const QString& current) {
  QFileDialog dialog(parent);
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  if (!current.isEmpty()) dialog.setDirectory(current);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void QtDialogs::ShowError(QWidget* parent, const QString& caption, const QString& text,
                          const QString& explanation) {
  PlacedMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(explanation);
  // Qt takes the informative text for markup when it looks like some; a
  // file's name is never markup.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    label->setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

Dialogs::Taken QtDialogs::AskTaken(QWidget* parent, const QString& folder, int taken, int total) {
  PlacedMessageBox box(QMessageBox::Question, QStringLiteral("Files exist"),
                       QStringLiteral("%1 holds %2 of the %3 files to be saved already.")
                           .arg(folder)
                           .arg(taken)
                           .arg(total),
                       QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
  QPushButton* skip = box.addButton(QStringLiteral("Skip existing"), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(skip);
  box.exec();
  if (box.clickedButton() == replace) return Taken::Replace;
  if (box.clickedButton() == skip) return Taken::Skip;
  return Taken::Cancel;
}

void QtDialogs::ShowSummary(QWidget* parent, const QString& caption, const QString& text,
                            const QList<SummaryRow>& rows) {
  SummaryBox box(parent, caption, text, rows);
  box.exec();
}

}  // namespace tolvane
