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
/// is on screen in the window manager's frame, moves it until that frame
/// sits where it was meant to be. Only a window on screen has its final
/// frame: while a window manager frames a window it may announce a frame
/// it has only half set up (seen under openbox: left and top 0), and that
/// announcement's update reaches no widget as an event. The frame is checked
/// again after each move. Ends itself once the frame is in place, after a
/// few vain moves (a window manager that keeps the window elsewhere), or
/// when the window is hidden or placed anew.
class FrameCorrection final : public QObject {
 public:
  FrameCorrection(QWidget& window, QPoint topLeft)
      : QObject(&window), window_(window), topLeft_(topLeft) {
    setObjectName(kName);
    window.installEventFilter(this);
  }

  static void Cancel(QWidget& window) {
    delete window.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      Finish();
      return false;
    }
    const QWindow* native = window_.windowHandle();
    if (native == nullptr || !native->isExposed()) return false;
    const QMargins margins = FrameMargins(window_);
    if (margins.isNull()) return false;
    if (window_.geometry().topLeft() == topLeft_ + QPoint(margins.left(), margins.top()) ||
        moves_ == kMoves) {
      Finish();
    } else {
      ++moves_;
      PlaceClient(window_, topLeft_, margins);
    }
    return false;
  }

 private:
  static constexpr const char* kName = "tolvane-frame-correction";
  static constexpr int kMoves = 3;

  void Finish() {
    // Deleted later, as Qt is still delivering the event at hand.
    window_.removeEventFilter(this);
    deleteLater();
  }

  QWidget& window_;
  QPoint topLeft_;
  int moves_ = 0;
};

}  // namespace

QRect OuterFrame(const QWidget& window, const QWidget& framed) {
  return window.geometry().marginsAdded(ExpectedMargins(window, &framed));
}

void MoveFrame(QWidget& window, QPoint topLeft, const QWidget* framed) {
  FrameCorrection::Cancel(window);
  const QMargins margins = ExpectedMargins(window, framed);
  PlaceClient(window, topLeft, margins);
  if (FrameMargins(window).isNull()) new FrameCorrection(window, topLeft);
}

}  // namespace tolvane
