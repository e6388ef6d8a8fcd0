#include "saving_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls.h"

namespace tolvane {

SavingWindow::SavingWindow(QWidget& owner)
    : QDialog(&owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      count_(new QLabel(this)),
      stopButton_(new QPushButton(QStringLiteral("Stop"), this)) {
  setObjectName(QStringLiteral("Saving"));
  setWindowTitle(QStringLiteral("Saving finds"));
  // Closing the main window ends the program also while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  count_->setObjectName(QStringLiteral("SavingCount"));
  count_->setMinimumWidth(
      count_->fontMetrics().horizontalAdvance(QStringLiteral("00000 of 00000")));
  stopButton_->setObjectName(QStringLiteral("SavingStop"));
  PressOnEnter(*stopButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Saving finds:"), this));
  layout->addWidget(count_);
  layout->addWidget(stopButton_, 0, Qt::AlignRight);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(stopButton_, &QPushButton::clicked, this, &SavingWindow::RequestStop);
}

void SavingWindow::RequestStop() {
  stop_ = true;
  stopButton_->setEnabled(false);
}

void SavingWindow::reject() { RequestStop(); }

void SavingWindow::ShowCount(int done, int total) {
  count_->setText(QStringLiteral("%1 of %2").arg(done).arg(total));
}

void SavingWindow::showEvent(QShowEvent* event) {
  stop_ = false;
  stopButton_->setEnabled(true);
  QDialog::showEvent(event);
}

void SavingWindow::closeEvent(QCloseEvent* event) {
  // The run hides the window when it has ended; until then a close asks it
  // to stop.
  RequestStop();
  event->ignore();
}

}  // namespace tolvane
