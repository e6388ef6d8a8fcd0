#include "window_fit.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "frame_placement.h"

namespace tolvane {
namespace {

/// start moved as little as it takes to bring [start, start + extent)
/// into [low, high); to low when the extent is larger than that.
int Inside(int start, int extent, int low, int high) {
  return std::max(low, std::min(start, high - extent));
}

}  // namespace

void PlaceBeside(QWidget& window, const QWidget& main) {
  const QRect area = main.screen()->availableGeometry();
  const QRect beside = OuterFrame(main, main);
  const QRect outer = OuterFrame(window, main);
  const QMargins frame(
      window.geometry().left() - outer.left(), window.geometry().top() - outer.top(),
      outer.right() - window.geometry().right(), outer.bottom() - window.geometry().bottom());
  window.resize(window.size().boundedTo(area.size().shrunkBy(frame)));
  const QSize size = window.size().grownBy(frame);
  QPoint at = beside.topLeft();
  if (beside.right() + 1 + size.width() <= area.right() + 1) {
    at.setX(beside.right() + 1);
  } else if (beside.left() - size.width() >= area.left()) {
    at.setX(beside.left() - size.width());
  }
  at = {Inside(at.x(), size.width(), area.left(), area.right() + 1),
        Inside(at.y(), size.height(), area.top(), area.bottom() + 1)};
  MoveFrame(window, at, &main);
}

}  // namespace tolvane
