#include "frame_placement.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>
#include <QWindow>

namespace tolvane {
namespace {

/// The frame the window manager has put around the window, asked of the
/// window system itself (QWidget::frameGeometry() learns of it late); empty
/// before the window has been framed, and where nothing frames windows.
QMargins FrameMargins(const QWidget& window) {
  const QWindow* native = window.windowHandle();
  return native != nullptr && window.isVisible() ? native->frameMargins() : QMargins();
}

QMargins ExpectedMargins(const QWidget& window, const QWidget* framed) {
  const QMargins own = FrameMargins(window);
  if (!own.isNull() || framed == nullptr) return own;
  return FrameMargins(*framed);
}

void PlaceClient(QWidget& window, QPoint frameTopLeft, const QMargins& margins) {
  window.setGeometry(QRect(frameTopLeft + QPoint(margins.left(), margins.top()), window.size()));
}

/// Watches a window placed before its frame was known and, once the window
/// manager has framed it, moves it so that the frame sits where it was
/// meant to be. Ends itself then, or when the window is hidden or placed anew.
class FrameCorrection final : public QObject {
 public:
  FrameCorrection(QWidget& window, QPoint topLeft, QMargins assumed)
      : QObject(&window), window_(window), topLeft_(topLeft), assumed_(assumed) {
    setObjectName(kName);
    window.installEventFilter(this);
  }

  static void Cancel(QWidget& window) {
    delete window.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const bool hidden = event->type() == QEvent::Hide;
    const QMargins margins = hidden ? QMargins() : FrameMargins(window_);
    if (!hidden && margins.isNull()) return false;
    // Done either way; deleted later, as Qt is still delivering this event.
    window_.removeEventFilter(this);
    deleteLater();
    if (!hidden && margins != assumed_) PlaceClient(window_, topLeft_, margins);
    return false;
  }

 private:
  static constexpr const char* kName = "tolvane-frame-correction";
  QWidget& window_;
  QPoint topLeft_;
  QMargins assumed_;
};

}  // namespace

QRect OuterFrame(const QWidget& window, const QWidget& framed) {
  return window.geometry().marginsAdded(ExpectedMargins(window, &framed));
}

void MoveFrame(QWidget& window, QPoint topLeft, const QWidget* framed) {
  FrameCorrection::Cancel(window);
  const QMargins margins = ExpectedMargins(window, framed);
  PlaceClient(window, topLeft, margins);
  if (FrameMargins(window).isNull()) new FrameCorrection(window, topLeft, margins);
}

}  // namespace tolvane
