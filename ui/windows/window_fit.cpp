#include "window_fit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "frame_placement.h"

namespace tolvane {
namespace {

/// start moved as little as it takes to bring [start, start + extent)
/// into [low, high); to low when the extent is larger than that.
int Inside(int start, int extent, int low, int high) {
  return std::max(low, std::min(start, high - extent));
}

/// Shrinks window until its frame (the one it has, or before it is framed,
/// the one framed has) fits into area; returns the frame's size.
QSize ShrinkInto(QWidget& window, const QWidget& framed, const QRect& area) {
  const QRect outer = OuterFrame(window, framed);
  const QMargins frame(
      window.geometry().left() - outer.left(), window.geometry().top() - outer.top(),
      outer.right() - window.geometry().right(), outer.bottom() - window.geometry().bottom());
  window.resize(window.size().boundedTo(area.size().shrunkBy(frame)));
  return window.size().grownBy(frame);
}

/// Sizes and places window by the frame it has, or, before it is framed,
/// the frame main has.
void Fit(QWidget& window, const QWidget& main) {
  const QRect area = main.screen()->availableGeometry();
  const QRect beside = OuterFrame(main, main);
  const QSize size = ShrinkInto(window, main, area);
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

/// Fits the window once more when the window manager has framed it: a
/// resizable window may get a larger frame (openbox adds a grip at the
/// bottom) than the fixed main window's that the first fit assumed.
class RefitWhenFramed final : public QObject {
 public:
  RefitWhenFramed(QWidget& window, const QWidget& main)
      : QObject(&window), window_(window), main_(main) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      Finish();
      return false;
    }
    const QWindow* native = window_.windowHandle();
    if (native == nullptr || !native->isExposed() || native->frameMargins().isNull()) return false;
    Finish();
    Fit(window_, main_);
    return false;
  }

 private:
  void Finish() {
    window_.removeEventFilter(this);
    deleteLater();
  }

  QWidget& window_;
  const QWidget& main_;
};

}  // namespace

void PlaceBeside(QWidget& window, const QWidget& main) {
  Fit(window, main);
  if (window.windowHandle() == nullptr || window.windowHandle()->frameMargins().isNull()) {
    new RefitWhenFramed(window, main);
  }
}

void CentreOver(QWidget& box, const QWidget* owner) {
  const QWidget& framed = owner != nullptr ? *owner : box;
  const QRect area = framed.screen()->availableGeometry();
  const QRect over = owner != nullptr ? OuterFrame(*owner, *owner) : area;
  const QSize size = ShrinkInto(box, framed, area);
  const QPoint centred(over.x() + (over.width() - size.width()) / 2,
                       over.y() + (over.height() - size.height()) / 2);
  MoveFrame(box,
            {Inside(centred.x(), size.width(), area.left(), area.right() + 1),
             Inside(centred.y(), size.height(), area.top(), area.bottom() + 1)},
            &framed);
}

}  // namespace tolvane
