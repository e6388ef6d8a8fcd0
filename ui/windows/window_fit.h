// Placing a window of its own beside the main window so that it fits the
// screen whatever its size and the desktop's scale.
#pragma once

class QWidget;

namespace tolvane {

/// Shrinks window, where it must, until it fits with its frame into the
/// available area of main's screen, and places it beside main: right of it
/// where there is room, else left of it, else over it; never off the area.
void PlaceBeside(QWidget& window, const QWidget& main);

}  // namespace tolvane
