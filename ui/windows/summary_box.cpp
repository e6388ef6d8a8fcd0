/*
 * Builds a dialog from an icon, a text and, when there are rows, a list under them, all in a
 * two-column grid. The constructor only measures the width the list would like and keeps it in
 * wanted_; showEvent() applies it and then lets CentreOver() shrink and place the box, which works
 * from the size the box has by then.
 */
#include "summary_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "window_fit.h"

namespace tolvane {

SummaryBox::SummaryBox(QWidget* parent, const QString& caption, const QString& text,
                       const QList<Dialogs::SummaryRow>& rows)
    : QDialog(parent) {
  setObjectName(QStringLiteral("SummaryBox"));
  setWindowTitle(caption);
  auto* icon = new QLabel(this);
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
  auto* summary = new QLabel(text, this);
  summary->setObjectName(QStringLiteral("SummaryText"));
  summary->setTextFormat(Qt::PlainText);
  summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, Qt::AlignTop);
  layout->addWidget(summary, 0, 1);
  if (!rows.isEmpty()) {
    auto* list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("SummaryRows"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(
        {QStringLiteral("Find"), QStringLiteral("Name"), QStringLiteral("Reason")});
    for (const Dialogs::SummaryRow& row : rows) {
      auto* item = new QTreeWidgetItem(list, {row.find, row.name, row.reason});
      item->setToolTip(2, row.reason);
    }
    // The rows must be in the list by now: the sections take their widths from them, and the
    // header's length read below is the sum of those widths.
    list->header()->resizeSections(QHeaderView::ResizeToContents);
    list->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    // As wide as the rows are, where the screen has room (showEvent).
    wanted_ = list->header()->length() + 2 * list->frameWidth() +
              list->verticalScrollBar()->sizeHint().width();
    layout->addWidget(list, 1, 0, 1, 2);
    layout->setRowStretch(1, 1);
  }
  layout->addWidget(buttons, 2, 0, 1, 2);
  // The icon keeps its width; the text starts beside it.
  layout->setColumnStretch(1, 1);
}

void SummaryBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QMargins margins = layout()->contentsMargins();
  // Only ever widens: a wanted_ of 700 with margins of 9 asks for 718, and a box already 800 wide
  // stays so. Without rows wanted_ is 0.
  resize(std::max(width(), wanted_ + margins.left() + margins.right()), height());
  CentreOver(*this, parentWidget());
}

}  // namespace tolvane
