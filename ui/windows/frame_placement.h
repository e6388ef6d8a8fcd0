// Placing windows by their outer frame, as the windows' positions are meant,
// also on a window's first show. Until the window manager has put a frame
// around a window, Qt knows only its client area: a plain move() puts the
// client where the frame belongs (20 px too low under openbox), and the
// window's outer size is its client size.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace tolvane {

/// The window's outer frame: frameGeometry() once the window system has
/// reported its frame; before that, its client area widened by the frame
/// margins of `framed` (a window of this program on screen, which the
/// window manager decorates alike).
QRect OuterFrame(const QWidget& window, const QWidget& framed);

/// Moves the window so that its outer top-left corner lands on topLeft.
/// Before the window's frame is known, the client is placed inside the
/// frame that `framed` (when given) suggests, and the position is corrected
/// once the window is on screen in the window manager's frame, should that
/// frame differ. Without a window manager (or offscreen) frames are empty and
/// the client goes to topLeft.
void MoveFrame(QWidget& window, QPoint topLeft, const QWidget* framed = nullptr);

}  // namespace tolvane
