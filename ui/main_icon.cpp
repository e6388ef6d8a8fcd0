#include "main_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <numbers>

namespace tolvane {

QIcon MainIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);

  // A page with a folded corner: the file that hides the sounds.
  QPainterPath page;
  page.moveTo(9.5, 1.5);
  page.lineTo(23.5, 1.5);
  page.lineTo(30.5, 8.5);
  page.lineTo(30.5, 30.5);
  page.lineTo(9.5, 30.5);
  page.closeSubpath();
  painter.setPen(QPen(QColor(0, 0, 128), 1));
  painter.setBrush(Qt::white);
  painter.drawPath(page);
  painter.setBrush(QColor(192, 192, 192));
  painter.drawPolygon(QPolygonF({{23.5, 1.5}, {23.5, 8.5}, {30.5, 8.5}}));

  // Rows of grey bytes above and below the find.
  painter.setPen(QPen(QColor(128, 128, 128), 1));
  for (const double y : {6.5, 9.5, 25.5, 28.0}) painter.drawLine(QPointF(12, y), QPointF(21, y));

  // The sound wave found in the middle of it.
  QPainterPath wave;
  for (int x = 0; x <= 15; ++x) {
    const double y = 17.5 - 5.5 * std::sin(x * std::numbers::pi / 4) * (1 - std::abs(x - 8) / 10.0);
    if (x == 0) {
      wave.moveTo(12.5 + x, y);
    } else {
      wave.lineTo(12.5 + x, y);
    }
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0, 128, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(wave);

  // The exclamation mark of the program's name.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 0, 0));
  painter.drawRect(QRectF(2, 9, 4, 13));
  painter.drawRect(QRectF(2, 25, 4, 4));
  painter.end();
  return QIcon(pixmap);
}

}  // namespace tolvane
