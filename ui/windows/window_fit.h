// Placing a window of its own beside the main window, and a box over the
// window it belongs to, so that either fits the screen whatever its size
// and the desktop's scale.
#pragma once

class QWidget;

namespace tolvane {

/// Shrinks window, where it must, until it fits with its frame into the
/// available area of main's screen, and places it beside main: right of it
/// where there is room, else left of it, else over it; never off the area.
void PlaceBeside(QWidget& window, const QWidget& main);

/// Shrinks box, where it must, until it fits with its frame into the
/// available area of owner's screen (the box's own without an owner), and
/// centres its frame over owner's frame (the area's), moved as little as it
/// takes to lie wholly inside the area. For a dialog or message box, from
/// its showEvent(), once it has its size.
void CentreOver(QWidget& box, const QWidget* owner);

}  // namespace tolvane
