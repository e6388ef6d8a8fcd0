// The box that ends a long command: what happened in a few lines, and below
// them a list of the cases that need a word each (the finds that failed),
// which scrolls, so that the box stays within the screen however many
// there are.
#pragma once

#include <QDialog>

#include "dialogs.h"

namespace tolvane {

class SummaryBox final : public QDialog {
 public:
  /// A box over parent (the screen's centre without one); rows, when there
  /// are any, under the headings Find, Name and Reason.
  SummaryBox(QWidget* parent, const QString& caption, const QString& text,
             const QList<Dialogs::SummaryRow>& rows);

 protected:
  /// Shrunk to the screen's available area and centred over the parent
  /// inside it, on every show.
  void showEvent(QShowEvent* event) override;

 private:
  /// The width the list's rows take whole.
  int wanted_ = 0;
};

}  // namespace tolvane
