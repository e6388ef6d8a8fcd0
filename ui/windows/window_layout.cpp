#include "window_layout.h"

#include <QLabel>
#include <algorithm>

namespace tolvane {
namespace {

// The smallest gaps of the designed layout: between a label and the text
// that follows it on the same line, and between a control and the window's edge.
constexpr int kLabelGap = 3;
constexpr int kEdgeMargin = 2;

}  // namespace

QFont WindowFont() {
  QFont font;
  // The first one installed. Where "MS Sans Serif" is missing, a face with
  // Arial's metrics (Liberation Sans, Arimo, Nimbus Sans: Debian has at
  // least the last) keeps every text within a few pixels of its designed
  // width; the desktop's default sans-serif font is a fifth wider.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

QLabel* AddLabel(QWidget* parent, const char* name, QPoint pos, const QString& text) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);  // a file name is shown as it is, never as markup
  label->move(pos);
  SetLabelText(*label, text);
  return label;
}

void SetLabelText(QLabel& label, const QString& text) {
  label.setText(text);
  label.adjustSize();
}

void KeepClearOf(QLabel& label, const QWidget& before) {
  label.move(std::max(label.x(), before.x() + before.width() + kLabelGap), label.y());
}

void FixClientSize(QWidget& client, QSize designed) {
  QSize size = designed;
  for (const QWidget* child : client.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    size = size.expandedTo(QSize(child->x() + child->width(), child->y() + child->height()) +
                           QSize(kEdgeMargin, kEdgeMargin));
  }
  client.setFixedSize(size);
}

}  // namespace tolvane
